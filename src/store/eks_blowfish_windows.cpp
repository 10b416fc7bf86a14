#include <cstring>
#include <optional>

#include "store/eks_blowfish.hpp"

namespace plumo::store::blowfish {

namespace {

constexpr std::string_view kAlphabet =
    "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSettingLength = 29;  // "$2b$10$" and 22 salt characters
constexpr int kRounds = 16;
constexpr std::size_t kKeyWords = kRounds + 2;

int valueOf(char c) {
  std::size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

void encode(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  const std::uint8_t* end = bytes + size;
  while (bytes < end) {
    unsigned c1 = *bytes++;
    out += kAlphabet[c1 >> 2];
    c1 = (c1 & 0x03) << 4;
    if (bytes >= end) {
      out += kAlphabet[c1];
      break;
    }
    unsigned c2 = *bytes++;
    out += kAlphabet[c1 | c2 >> 4];
    c1 = (c2 & 0x0f) << 2;
    if (bytes >= end) {
      out += kAlphabet[c1];
      break;
    }
    c2 = *bytes++;
    out += kAlphabet[c1 | c2 >> 6];
    out += kAlphabet[c2 & 0x3f];
  }
}

std::optional<Salt> decodeSalt(std::string_view text) {
  Salt salt{};
  std::size_t in = 0, out = 0;
  auto next = [&] { return valueOf(text[in++]); };
  while (out < salt.size()) {
    int c1 = next(), c2 = next();
    if (c1 < 0 || c2 < 0) return std::nullopt;
    salt[out++] = static_cast<std::uint8_t>(c1 << 2 | (c2 & 0x30) >> 4);
    if (out == salt.size()) break;
    int c3 = next();
    if (c3 < 0) return std::nullopt;
    salt[out++] = static_cast<std::uint8_t>((c2 & 0x0f) << 4 | (c3 & 0x3c) >> 2);
    if (out == salt.size()) break;
    int c4 = next();
    if (c4 < 0) return std::nullopt;
    salt[out++] = static_cast<std::uint8_t>((c3 & 0x03) << 6 | c4);
  }
  return salt;
}

std::uint32_t bigEndianWord(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

class Cipher {
 public:
  explicit Cipher(const InitialState& state) : p_(state.p), s_(state.s) {}

  void encrypt(std::uint32_t& l, std::uint32_t& r) const {
    l ^= p_[0];
    for (int i = 1; i <= kRounds; i += 2) {
      r ^= f(l) ^ p_[i];
      l ^= f(r) ^ p_[i + 1];
    }
    std::uint32_t left = r ^ p_[kRounds + 1];
    r = l;
    l = left;
  }

  // Encrypts a running block through the whole state, replacing each word pair by the result;
  // `mix` gives the two words folded into the block before each step.
  template <class Mix>
  void rekey(Mix mix) {
    std::uint32_t l = 0, r = 0;
    std::size_t step = 0;
    auto next = [&](std::uint32_t& a, std::uint32_t& b) {
      mix(step++, l, r);
      encrypt(l, r);
      a = l;
      b = r;
    };
    for (std::size_t i = 0; i < p_.size(); i += 2) next(p_[i], p_[i + 1]);
    for (auto& box : s_) {
      for (std::size_t i = 0; i < box.size(); i += 2) next(box[i], box[i + 1]);
    }
  }

  std::array<std::uint32_t, kKeyWords>& p() { return p_; }

 private:
  std::uint32_t f(std::uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][x >> 16 & 0xff]) ^ s_[2][x >> 8 & 0xff]) + s_[3][x & 0xff];
  }

  std::array<std::uint32_t, kKeyWords> p_;
  std::array<std::array<std::uint32_t, 256>, 4> s_;
};

struct Key {
  std::array<std::uint32_t, kKeyWords> words{};
  std::uint32_t firstStateMark = 0;  // folded into the first state word only
};

// The key words of the password, its terminating NUL included and repeated from the start as
// often as 72 bytes need. The "$2x$" variant reproduces an old sign-extension mistake for
// bytes past 0x7f; "$2a$" marks the first state of the one kind of password whose hash that
// mistake could have made collide.
Key keyOf(std::string_view password, char variant) {
  const std::string key(password.substr(0, password.find('\0')));
  const bool signExtend = variant == 'x';
  const std::uint32_t safety = variant == 'a' ? 0x10000 : 0;
  Key out;
  std::uint32_t sign = 0, diff = 0;
  std::size_t at = 0;
  for (auto& word : out.words) {
    std::uint32_t sane = 0, extended = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = at < key.size() ? key[at] : '\0';
      sane = sane << 8 | static_cast<unsigned char>(c);
      extended = extended << 8 |
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
      if (j != 0) sign |= extended & 0x80;
      at = at < key.size() ? at + 1 : 0;
    }
    diff |= sane ^ extended;
    word = signExtend ? extended : sane;
  }
  diff |= diff >> 16;
  diff &= 0xffff;
  diff += 0xffff;  // bit 16 set exactly when the two readings differed
  sign <<= 9;      // bit 7 to bit 16
  out.firstStateMark = sign & ~diff & safety;
  return out;
}

struct Setting {
  char variant;
  int cost;
  Salt salt;
};

// crypt(3) refuses a setting holding a character that no hash can contain, wherever it is.
bool hasForbiddenCharacter(std::string_view setting) {
  for (char c : setting) {
    if (c <= ' ' || c > '~' || std::string_view(":;*!\\").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::optional<Setting> parseSetting(std::string_view setting) {
  if (hasForbiddenCharacter(setting)) return std::nullopt;
  if (setting.size() < kSettingLength || setting.substr(0, 2) != "$2" || setting[3] != '$' ||
      setting[6] != '$') {
    return std::nullopt;
  }
  const char variant = setting[2];
  if (std::string_view("abxy").find(variant) == std::string_view::npos) return std::nullopt;
  if (setting[4] < '0' || setting[4] > '3' || setting[5] < '0' || setting[5] > '9') {
    return std::nullopt;
  }
  const int cost = (setting[4] - '0') * 10 + (setting[5] - '0');
  if (cost < 4 || cost > 31) return std::nullopt;
  auto salt = decodeSalt(setting.substr(7, 22));
  if (!salt) return std::nullopt;
  return Setting{variant, cost, *salt};
}

}  // namespace

std::string bcryptSetting(int cost, const Salt& salt) {
  std::string out = "$2b$";
  out += static_cast<char>('0' + cost / 10);
  out += static_cast<char>('0' + cost % 10);
  out += '$';
  encode(out, salt.data(), salt.size());
  return out;
}

std::string bcryptCrypt(std::string_view password, std::string_view settingText) {
  const auto setting = parseSetting(settingText);
  if (!setting) return {};
  std::array<std::uint32_t, 4> salt;
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = bigEndianWord(&setting->salt[i * 4]);
  const Key key = keyOf(password, setting->variant);

  Cipher cipher(kInitialState);
  for (std::size_t i = 0; i < kKeyWords; ++i) cipher.p()[i] ^= key.words[i];
  cipher.p()[0] ^= key.firstStateMark;
  // The first expansion folds the salt in, its halves taking turns.
  cipher.rekey([&](std::size_t step, std::uint32_t& l, std::uint32_t& r) {
    l ^= salt[(step & 1) * 2];
    r ^= salt[(step & 1) * 2 + 1];
  });
  auto plain = [](std::size_t, std::uint32_t&, std::uint32_t&) {};
  for (std::uint64_t round = std::uint64_t(1) << setting->cost; round > 0; --round) {
    for (std::size_t i = 0; i < kKeyWords; ++i) cipher.p()[i] ^= key.words[i];
    cipher.rekey(plain);
    for (std::size_t i = 0; i < kKeyWords; ++i) cipher.p()[i] ^= salt[i % 4];
    cipher.rekey(plain);
  }

  static constexpr char kMagic[] = "OrpheanBeholderScryDoubt";
  std::uint8_t digest[24];
  for (std::size_t i = 0; i < 6; i += 2) {
    std::uint32_t l = bigEndianWord(reinterpret_cast<const std::uint8_t*>(kMagic) + i * 4);
    std::uint32_t r = bigEndianWord(reinterpret_cast<const std::uint8_t*>(kMagic) + i * 4 + 4);
    for (int n = 0; n < 64; ++n) cipher.encrypt(l, r);
    for (int b = 0; b < 4; ++b) {
      digest[i * 4 + b] = static_cast<std::uint8_t>(l >> (24 - 8 * b));
      digest[i * 4 + 4 + b] = static_cast<std::uint8_t>(r >> (24 - 8 * b));
    }
  }

  // The salt as given, except that its last character is reduced to the bits it carries.
  std::string out(settingText.substr(0, kSettingLength - 1));
  out += kAlphabet[static_cast<std::size_t>(valueOf(settingText[kSettingLength - 1]) & 0x30)];
  encode(out, digest, sizeof digest - 1);
  return out;
}

}  // namespace plumo::store::blowfish

// Each of these needs the ones before it.
// clang-format off
#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>
#include <schannel.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "net/address.hpp"
#include "net/tls_stream.hpp"
#include "platform/wide_text.hpp"

namespace plumo::net {

namespace {

// Bytes asked of the socket per read; a record may span several chunks, which are gathered in in_.
constexpr std::size_t kReadChunk = 16384;
// ISC_REQ_ALLOCATE_MEMORY makes Schannel allocate the output tokens, which are freed with
// FreeContextBuffer; ISC_REQ_MANUAL_CRED_VALIDATION leaves the certificate check to verifyServer.
constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;
// A negotiated protocol with any of these bits set makes finishHandshake refuse the connection.
constexpr DWORD kOldProtocols = SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1;

// The refusals read as the other build's (OpenSSL's) words, so a user sees the same reasons
// on both systems.
constexpr std::string_view kVerifyFailed = "certificate verify failed (SSL routines): ";
constexpr std::string_view kUnsupportedProtocol = "unsupported protocol (SSL routines)";

asio::error_code securityError(SECURITY_STATUS status) {
  // The status is wrapped as a system-category code so it can travel through asio's error paths.
  return asio::error_code(static_cast<int>(status), asio::system_category());
}

// The system's words for the status where it has them (not every system has them for every
// status), and its number always.
std::string statusText(SECURITY_STATUS status) {
  char number[16];
  // Printed as 0x followed by eight upper-case hex digits, zero-padded.
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
  std::string words = securityError(status).message();
  if (words == "asio.system error") return "Schannel " + std::string(number);  // none known
  return "Schannel " + std::string(number) + ": " + words;
}

// Every certificate of the PEM text, in a store of its own; nothing when there is none.
HCERTSTORE readRoots(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  // A memory store: nothing is read from or written to the system's stores.
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!store) return nullptr;
  int added = 0;
  // Each round takes the text from one BEGIN marker to the next END marker; the search resumes at
  // that END, so the next BEGIN found starts the following block.
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    std::size_t end = pem.find(kEnd, at);
    // A BEGIN with no END ends the scan; certificates already added are kept.
    if (end == std::string_view::npos) break;
    std::string block(pem.substr(at, end + kEnd.size() - at));
    at = end;
    DWORD size = 0;
    // The first call only sizes the DER output and the second fills it; a block that fails to
    // decode is skipped rather than failing the whole text.
    if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
      continue;
    }
    std::string der(size, '\0');
    if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                &size, nullptr, nullptr)) {
      continue;
    }
    added += ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                reinterpret_cast<const BYTE*>(der.data()), size,
                                                CERT_STORE_ADD_ALWAYS, nullptr)
                 ? 1
                 : 0;
  }
  // With no certificate added there is no store, which create turns into no stream.
  if (added == 0) {
    ::CertCloseStore(store, 0);
    return nullptr;
  }
  return store;
}

// A chain engine whose only root is ours. Older systems (and wine) know only the smaller,
// Windows 7 form of its configuration; a form smaller still would silently ignore the root.
HCERTCHAINENGINE exclusiveEngine(HCERTSTORE roots) {
  CERT_CHAIN_ENGINE_CONFIG config{};
  config.cbSize = sizeof config;
  config.hExclusiveRoot = roots;
  HCERTCHAINENGINE engine = nullptr;
  if (::CertCreateCertificateChainEngine(&config, &engine)) return engine;
  // Second try: the size is cut to end just after hExclusiveTrustedPeople, so the fields past it
  // are left out.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof(HCERTSTORE);
  if (::CertCreateCertificateChainEngine(&config, &engine)) return engine;
  // Neither size was accepted; verifyServer then reports no chain engine.
  return nullptr;
}

// Whether the certificate names the address among its IP entries. The system's policy check
// does not do it everywhere (wine matches names only), so it is done here.
bool namesAddress(PCCERT_CONTEXT leaf, const std::string& address) {
  asio::error_code error;
  asio::ip::address ip = asio::ip::make_address(address, error);
  // Text that is not an address never matches.
  if (error) return false;
  std::string wanted;
  // The wanted value is the address's raw network-order bytes, 4 for IPv4 and 16 for IPv6, the
  // form in which certificates store IP entries.
  if (ip.is_v4()) {
    auto bytes = ip.to_v4().to_bytes();
    wanted.assign(bytes.begin(), bytes.end());
  } else {
    auto bytes = ip.to_v6().to_bytes();
    wanted.assign(bytes.begin(), bytes.end());
  }
  PCERT_EXTENSION names = ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, leaf->pCertInfo->cExtension,
                                              leaf->pCertInfo->rgExtension);
  // No subject alternative name extension means no IP entries, so no match.
  if (!names) return false;
  CERT_ALT_NAME_INFO* info = nullptr;
  DWORD size = 0;
  if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, names->Value.pbData,
                             names->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < info->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
    if (entry.dwAltNameChoice != CERT_ALT_NAME_IP_ADDRESS) continue;
    // Byte-for-byte equality, lengths included, so a 4-byte entry never matches an IPv6 address.
    found = std::string_view(reinterpret_cast<const char*>(entry.IPAddress.pbData),
                             entry.IPAddress.cbData) == wanted;
  }
  ::LocalFree(info);
  return found;
}

// Turns the chain's trust bits and the policy error into OpenSSL-style reasons, checked in order:
// time, then an untrusted or broken chain, then a name mismatch, then policy chaining errors, then
// usage. A certificate that is both expired and under an unknown root therefore reads as expired.
std::string refusalReason(const CERT_CHAIN_CONTEXT& chain, DWORD policyError, bool ipAddress) {
  const DWORD trust = chain.TrustStatus.dwErrorStatus;
  if ((trust & CERT_TRUST_IS_NOT_TIME_VALID) || policyError == static_cast<DWORD>(CERT_E_EXPIRED)) {
    return "certificate has expired";
  }
  if (trust & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
               CERT_TRUST_IS_NOT_SIGNATURE_VALID)) {
    return "unable to get local issuer certificate";
  }
  if (policyError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) {
    // The same policy error is named by the kind of server name that was asked for.
    return ipAddress ? "IP address mismatch" : "hostname mismatch";
  }
  if (policyError == static_cast<DWORD>(CERT_E_UNTRUSTEDROOT) ||
      policyError == static_cast<DWORD>(CERT_E_CHAINING)) {
    return "unable to get local issuer certificate";
  }
  if (trust & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "unsupported certificate purpose";
  return "certificate rejected";
}

// Checks the server's certificate: the chain ends at our root, each certificate is valid now
// and the server's is for `serverName`. Nothing when it passes, else the reason.
ErrorText verifyServer(PCCERT_CONTEXT leaf, HCERTSTORE roots, const std::string& serverName) {
  // A fresh engine for each check, freed on every path below.
  HCERTCHAINENGINE engine = exclusiveEngine(roots);
  if (!engine) return std::string(kVerifyFailed) + "no chain engine";
  LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA params{};
  params.cbSize = sizeof params;
  // AND with a single usage: the chain must permit server authentication.
  params.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  params.RequestedUsage.Usage.cUsageIdentifier = 1;
  params.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // Intermediates are looked up in the leaf's own store, passed as the additional store.
  if (!::CertGetCertificateChain(engine, leaf, nullptr, leaf->hCertStore, &params, 0, nullptr,
                                 &chain)) {
    ::CertFreeCertificateChainEngine(engine);
    return std::string(kVerifyFailed) + "unable to get local issuer certificate";
  }
  const bool ipAddress = isIpAddress(serverName);
  std::wstring name = platform::wideFromUtf8(serverName);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // For an IP no server name is given to the policy; namesAddress checks the address afterwards.
  ssl.pwszServerName = ipAddress ? nullptr : name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  const bool checked =
      ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
  // The policy alone passes a chain that does not reach a trusted root on some systems (wine):
  // the chain's own trust status must be clean as well.
  ErrorText verdict;
  if (!checked || status.dwError != 0 || chain->TrustStatus.dwErrorStatus != 0) {
    // When the policy call itself failed, the reason comes from GetLastError instead of the
    // status.
    verdict = std::string(kVerifyFailed) +
              refusalReason(*chain, checked ? status.dwError : ::GetLastError(), ipAddress);
  } else if (ipAddress && !namesAddress(leaf, serverName)) {
    // Reached only when the chain and the policy passed, so the IP match is the last check.
    verdict = std::string(kVerifyFailed) + "IP address mismatch";
  }
  ::CertFreeCertificateChain(chain);
  ::CertFreeCertificateChainEngine(engine);
  return verdict;
}

class SchannelStream : public TlsStream {
 public:
  // The stream takes ownership of roots and closes the store in its destructor.
  SchannelStream(asio::io_context& io, HCERTSTORE roots) : socket_(io), roots_(roots) {}

  ~SchannelStream() override {
    // The flags keep the destructor from freeing handles Schannel never filled.
    if (haveContext_) ::DeleteSecurityContext(&context_);
    if (haveCredentials_) ::FreeCredentialsHandle(&credentials_);
    ::CertCloseStore(roots_, 0);
  }

  void asyncConnect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                    std::function<void(ErrorText)> done) override {
    // serverName_ is kept for verifyServer after the handshake; target_ is the wide form
    // InitializeSecurityContextW needs.
    serverName_ = serverName;
    target_ = platform::wideFromUtf8(serverName);
    socket_.async_connect(endpoint, [this, done](const asio::error_code& error) {
      if (error) return done(error.message());
      // Credentials are acquired only once TCP is up; the first handshake round then starts with
      // nothing received.
      if (auto failure = acquireCredentials()) return done(failure);
      handshakeStep(done);
    });
  }

  void asyncReadSome(asio::mutable_buffer buffer, Done done) override {
    // Leftover plaintext is served first, and done is posted rather than called, so it never runs
    // inside this call.
    if (!plain_.empty()) {
      // With 6000 bytes held and a 4096-byte buffer, 4096 go out now and 1904 stay for the next
      // read.
      std::size_t n = std::min(buffer.size(), plain_.size());
      plain_.copy(static_cast<char*>(buffer.data()), n);
      plain_.erase(0, n);
      asio::post(socket_.get_executor(), [done, n] { done(asio::error_code(), n); });
      return;
    }
    if (!in_.empty()) {
      // Bytes already received may hold whole records, which are decrypted before anything more is
      // read.
      asio::error_code error = decrypt();
      if (error || !plain_.empty()) {
        if (error) {
          asio::post(socket_.get_executor(), [done, error] { done(error, 0); });
        } else {
          // Plaintext appeared, so the repeated call now takes the first branch.
          asyncReadSome(buffer, std::move(done));
        }
        return;
      }
    }
    // Nothing usable yet (no bytes, or only part of a record): read a chunk and try again. buffer
    // and done are copied into the handler, and the memory behind buffer must stay valid until
    // done runs.
    readMore([this, buffer, done](const asio::error_code& error) {
      if (error) return done(error, 0);
      asyncReadSome(buffer, done);
    });
  }

  void asyncWrite(asio::const_buffer buffer, Done done) override {
    auto records = std::make_shared<std::string>();
    std::string_view plain(static_cast<const char*>(buffer.data()), buffer.size());
    while (!plain.empty()) {
      // Each record carries at most cbMaximumMessage bytes of plaintext: with a maximum of 16384,
      // a 40000-byte buffer makes records of 16384, 16384 and 7232 bytes.
      std::string_view part = plain.substr(0, sizes_.cbMaximumMessage);
      plain.remove_prefix(part.size());
      // A failed encryption stops before anything is written, so no partial set of records is
      // sent.
      if (asio::error_code error = encrypt(part, *records)) {
        asio::post(socket_.get_executor(), [done, error] { done(error, 0); });
        return;
      }
    }
    const std::size_t size = buffer.size();
    asio::async_write(socket_, asio::buffer(*records),
                      [records, size, done](const asio::error_code& error, std::size_t) {
                        // done gets the plaintext size rather than the longer size of the records,
                        // matching what the caller asked to write.
                        done(error, error ? 0 : size);
                      });
  }

  asio::error_code close() override {
    asio::error_code error;
    // Closing the socket ends pending reads and writes with an error; the security context stays
    // until destruction.
    socket_.close(error);
    return error;
  }

 private:
  ErrorText acquireCredentials() {
    // Manual validation: the system's own roots are never consulted; verifyServer decides.
    // This form of the configuration offers TLS 1.2, the version every supported Windows (and
    // wine) speaks; TLS 1.3 would need the newer form and its post-handshake messages.
    SCHANNEL_CRED config{};
    config.dwVersion = SCHANNEL_CRED_VERSION;
    config.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    config.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    SECURITY_STATUS status = ::AcquireCredentialsHandleW(
        nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &config,
        nullptr, nullptr, &credentials_, &expiry);
    // A refused credential request reaches done as the status text, before any handshake bytes are
    // sent.
    if (status != SEC_E_OK) return statusText(status);
    haveCredentials_ = true;
    return std::nullopt;
  }

  // One round of the handshake: what the server sent so far in, our answer out.
  void handshakeStep(std::function<void(ErrorText)> done) {
    // in_ goes in as the token; the second buffer receives, as SECBUFFER_EXTRA, any bytes past the
    // handshake message just consumed.
    SecBuffer inBuffers[2] = {{static_cast<unsigned long>(in_.size()), SECBUFFER_TOKEN, in_.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc input{SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc output{SECBUFFER_VERSION, 1, &outBuffer};
    DWORD attributes = 0;
    // The first call has no context and no input: it produces the ClientHello and creates
    // context_.
    const bool first = !haveContext_;
    SECURITY_STATUS status = ::InitializeSecurityContextW(
        &credentials_, first ? nullptr : &context_, target_.data(), kContextRequest, 0, 0,
        first ? nullptr : &input, 0, first ? &context_ : nullptr, &output, &attributes, nullptr);
    // The context counts as created once the first call gets this far, so the destructor deletes
    // it.
    if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED ||
                  status == SEC_E_INCOMPLETE_MESSAGE)) {
      haveContext_ = true;
    }
    auto token = std::make_shared<std::string>();
    if (outBuffer.pvBuffer) {
      token->assign(static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
      ::FreeContextBuffer(outBuffer.pvBuffer);
    }
    // What follows once our token is sent: read more on an incomplete message, finish on OK, read
    // when no bytes are left, otherwise feed the remaining bytes to another round.
    auto next = [this, status, done] {
      if (status == SEC_E_INCOMPLETE_MESSAGE) return readThen(done);
      if (status == SEC_E_OK) return done(finishHandshake());
      if (in_.empty()) return readThen(done);
      handshakeStep(done);
    };
    // SEC_I_INCOMPLETE_CREDENTIALS goes on like CONTINUE_NEEDED; any other status not listed ends
    // the handshake.
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED &&
        status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
      return done(handshakeFailure(status));
    }
    // On INCOMPLETE_MESSAGE in_ is kept whole for the next read to extend; otherwise only the
    // unconsumed tail survives.
    if (status != SEC_E_INCOMPLETE_MESSAGE) keepExtra(inBuffers[1]);
    if (token->empty()) return next();
    // The token's shared pointer keeps its bytes alive until the write completes.
    asio::async_write(socket_, asio::buffer(*token),
                      [token, next, done](const asio::error_code& error, std::size_t) {
                        if (error) return done(error.message());
                        next();
                      });
  }

  void readThen(std::function<void(ErrorText)> done) {
    readMore([this, done](const asio::error_code& error) {
      if (error) return done(error.message());
      handshakeStep(done);
    });
  }

  static std::string handshakeFailure(SECURITY_STATUS status) {
    // A server that offers only older versions than ours leaves no algorithm in common.
    if (status == SEC_E_UNSUPPORTED_FUNCTION || status == SEC_E_ALGORITHM_MISMATCH) {
      return std::string(kUnsupportedProtocol);
    }
    return statusText(status);
  }

  ErrorText finishHandshake() {
    // Header, trailer and maximum message sizes, which encrypt and asyncWrite depend on.
    if (::QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      return std::string("no stream sizes");
    }
    // Some systems (wine) do not hold to the enabled versions: the version is checked too.
    SecPkgContext_ConnectionInfo info{};
    if (::QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK ||
        (info.dwProtocol & kOldProtocols) != 0) {
      return std::string(kUnsupportedProtocol);
    }
    PCCERT_CONTEXT leaf = nullptr;
    if (::QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &leaf) != SEC_E_OK ||
        !leaf) {
      // A handshake that yields no server certificate is refused.
      return std::string(kVerifyFailed) + "no peer certificate";
    }
    ErrorText verdict = verifyServer(leaf, roots_, serverName_);
    ::CertFreeCertificateContext(leaf);
    return verdict;
  }

  void keepExtra(const SecBuffer& extra) {
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0) {
      // Keeps only the last cbBuffer bytes: with 500 bytes in in_ and 120 extra, the first 380 are
      // dropped.
      in_.erase(0, in_.size() - extra.cbBuffer);
    } else {
      // No extra bytes: this round consumed everything received.
      in_.clear();
    }
  }

  void readMore(std::function<void(const asio::error_code&)> then) {
    socket_.async_read_some(asio::buffer(chunk_),
                            [this, then](const asio::error_code& error, std::size_t n) {
                              // Bytes are appended to what is held; a failed read leaves in_ as it
                              // was.
                              if (!error) in_.append(chunk_.data(), n);
                              then(error);
                            });
  }

  // Decrypts the records complete in in_ into plain_. A peer's goodbye reads as the end of
  // the stream; an incomplete record waits for more bytes.
  asio::error_code decrypt() {
    while (!in_.empty()) {
      SecBuffer buffers[4] = {{static_cast<unsigned long>(in_.size()), SECBUFFER_DATA, in_.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
      // Decrypts in place inside in_, so the plaintext is copied out into plain_ before in_ is
      // replaced below.
      SECURITY_STATUS status = ::DecryptMessage(&context_, &message, 0, nullptr);
      // A partial record stays in in_ for the next readMore, and that is no error.
      if (status == SEC_E_INCOMPLETE_MESSAGE) return {};
      if (status == SEC_I_CONTEXT_EXPIRED) return asio::error::eof;
      // A TLS 1.2 server asking to renegotiate is not followed.
      if (status != SEC_E_OK) return securityError(status);
      std::string extra;
      std::size_t got = 0;
      for (const SecBuffer& buffer : buffers) {
        if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
          plain_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
          got += buffer.cbBuffer;
        } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer > 0) {
          extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
        }
      }
      // The bytes past this record become the whole of in_; when there are none, everything has
      // been decrypted.
      in_ = std::move(extra);
      // Wine reports the peer's goodbye as an empty record rather than an expired context.
      if (status == SEC_E_OK && got == 0 && in_.empty()) return asio::error::eof;
    }
    return {};
  }

  asio::error_code encrypt(std::string_view part, std::string& out) {
    // Header, plaintext and trailer share one buffer, laid out in the order of the buffers passed
    // to EncryptMessage.
    std::string record(sizes_.cbHeader + part.size() + sizes_.cbTrailer, '\0');
    part.copy(record.data() + sizes_.cbHeader, part.size());
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {static_cast<unsigned long>(part.size()), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + part.size()},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = ::EncryptMessage(&context_, 0, &message, 0);
    if (status != SEC_E_OK) return securityError(status);
    // The sizes as they are after the call are used, since the trailer may come out shorter than
    // cbTrailer.
    out.append(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
    return {};
  }

  asio::ip::tcp::socket socket_;
  HCERTSTORE roots_;
  std::string serverName_;
  std::wstring target_;
  CredHandle credentials_{};
  bool haveCredentials_ = false;
  CtxtHandle context_{};
  bool haveContext_ = false;
  // Filled by finishHandshake; all zero until then.
  SecPkgContext_StreamSizes sizes_{};
  std::array<char, kReadChunk> chunk_{};
  std::string in_;     // received, not yet decrypted
  std::string plain_;  // decrypted, not yet read
};

}  // namespace

std::unique_ptr<TlsStream> TlsStream::create(asio::io_context& io, std::string_view caPem) {
  // The store is handed to the stream, which closes it; with no readable certificate there is no
  // stream.
  HCERTSTORE roots = readRoots(caPem);
  if (!roots) return nullptr;
  return std::make_unique<SchannelStream>(io, roots);
}

}  // namespace plumo::net

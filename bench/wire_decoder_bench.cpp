// Decoding a recorded stream of typical server messages through the incremental reader,
// against parsing the same objects one by one with nlohmann::json alone.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol/encoder.hpp"
#include "protocol/stream_decoder.hpp"
#include "ratio_reporter.hpp"

namespace {

using plumo::protocol::Member;
using plumo::protocol::Message;
using plumo::protocol::RoomInfo;

Message chatLine(int id) {
  static const char* const kTexts[] = {
      "Привет всем! Кто сегодня идёт на встречу?",
      "Да, буду к семи 👍",
      "Ссылка на документ: https://example.org/docs?id=42&lang=ru",
      "ок",
      "Напомню: релиз в пятницу, \"заморозка\" кода в четверг <в 18:00>.",
  };
  return Message{.Type = "room_msg",
                 .From = "user" + std::to_string(id % 7),
                 .Display = "Пользователь " + std::to_string(id % 7),
                 .Room = "Общий",
                 .Text = kTexts[id % 5],
                 .Time = "2024-05-17T18:" + std::to_string(10 + id % 50) + ":05+03:00",
                 .MsgID = 100000 + id};
}

// Room messages, member lists, histories and room lists, in the proportions of a busy room.
std::vector<std::string> recordedObjects() {
  std::vector<std::string> objects;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 20; ++i)
      objects.push_back(plumo::protocol::encode(chatLine(round * 20 + i)));
    Message members{.Type = "members", .Room = "Общий", .Owner = "Пользователь 0"};
    for (int i = 0; i < 25; ++i) {
      members.MemberList.push_back(Member{.ID = std::to_string(i),
                                          .Login = "user" + std::to_string(i),
                                          .Display = "Пользователь " + std::to_string(i),
                                          .IsOwner = i == 0,
                                          .IsModerator = i % 10 == 1});
    }
    objects.push_back(plumo::protocol::encode(members));
    Message history{.Type = "history", .Room = "Общий", .HasMore = true};
    for (int i = 0; i < 50; ++i) history.Messages.push_back(chatLine(i));
    objects.push_back(plumo::protocol::encode(history));
    Message rooms{.Type = "rooms"};
    for (int i = 0; i < 15; ++i) {
      rooms.RoomsInfo.push_back(RoomInfo{.Name = "Комната " + std::to_string(i),
                                         .Owner = "user" + std::to_string(i),
                                         .MembersCount = 3 + i,
                                         .HasPassword = i % 4 == 0});
    }
    objects.push_back(plumo::protocol::encode(rooms));
    objects.push_back(plumo::protocol::encode(Message{.Type = "ping"}));
  }
  return objects;
}

const std::vector<std::string>& objects() {
  static const std::vector<std::string> recorded = recordedObjects();
  return recorded;
}

const std::string& stream() {
  static const std::string joined = [] {
    std::string s;
    for (const auto& o : objects()) s += o;
    return s;
  }();
  return joined;
}

void incrementalReader(benchmark::State& state) {
  constexpr std::size_t kReadSize = 4096;  // what the connection reads at a time
  const std::string& bytes = stream();
  for (auto _ : state) {
    plumo::protocol::StreamDecoder decoder;
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kReadSize) {
      decoder.feed(std::string_view(bytes).substr(at, kReadSize));
      while (auto msg = decoder.next()) {
        benchmark::DoNotOptimize(msg->Type.data());
        ++count;
      }
    }
    if (count != objects().size() || decoder.error()) state.SkipWithError("stream misread");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(incrementalReader);

void nlohmannAlone(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& object : objects()) {
      auto value = nlohmann::json::parse(object);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream().size()));
}
BENCHMARK(nlohmannAlone);

}  // namespace

// The target: the incremental reader keeps at least 0.8 of the throughput of the parser alone.
int main(int argc, char** argv) {
  return plumo::bench::runWithRatios(
      argc, argv,
      {{"wire decoding, incremental reader / nlohmann::json alone (bytes per second)",
        "incrementalReader", "nlohmannAlone", true}});
}

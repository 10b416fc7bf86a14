/*
 * Runs real test servers to check how the data folder is handled. When outbox.log is replaced by
 * something that cannot take a letter, a recovery request fails at once with mail_failed for any
 * address, other clients are still served and the account stays usable. A data folder readable by
 * others is narrowed to owner-only permissions when the server restarts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;
namespace fs = std::filesystem;

struct BrokenOutbox {
  const char* name;
  std::function<void(const fs::path&)> make;
};

// Whatever stands in the outbox's place, a recovery request is answered at once with the
// truth, the same for known and unknown addresses, and nobody else waits for it.
TEST(DataFolderTest, AnOutboxThatCannotTakeALetterIsReportedAndHoldsNobodyUp) {
  // A FIFO with no reader and a directory each stand where the outbox file is expected; the FIFO
  // case fails the test if mkfifo fails.
  const BrokenOutbox cases[] = {
      {"a FIFO nobody reads", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const BrokenOutbox& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    ScriptedClient(server.address()).signUp("anna", "old", "", "anna@example.org");
    c.make(server.dataDir() / "outbox.log");
    ScriptedClient bystander(server.address());
    bystander.signUp("boris");
    // A registered and an unregistered address must get the same error, and the bystander's rooms
    // answer after each shows the server was not held up.
    for (const char* email : {"anna@example.org", "nobody@example.org"}) {
      ScriptedClient client(server.address());
      client.send(Message{.Type = "forgot_password", .Email = email});
      const Message answer = client.next();
      EXPECT_EQ(answer.Code, "mail_failed") << email << ": " << answer.Text;
      EXPECT_NE(answer.Text.find("Не удалось отправить"), std::string::npos);
      bystander.send(Message{.Type = "list_rooms"});
      EXPECT_EQ(bystander.next().Type, "rooms");
    }
    ScriptedClient anna(server.address());
    // The password is still "old", so the failed recovery changed nothing.
    EXPECT_EQ(anna.logIn("anna", "old").Type, "login_ok");
  }
}

TEST(DataFolderTest, AFolderOpenToOthersIsMadeOwnerOnlyAtStart) {
  TestServer server;
  fs::permissions(server.dataDir(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  server.restart();
  EXPECT_EQ(fs::status(server.dataDir()).permissions(), fs::perms::owner_all);
  ScriptedClient client(server.address());
  client.signUp("anna");
}

}  // namespace
}  // namespace plumo::server::testing

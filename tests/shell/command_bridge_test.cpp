// The bridge's routing: the key check first, the shell's operations, then the dispatcher.
#include <gtest/gtest.h>

#include "app/app_state.hpp"
#include "shell/command_bridge.hpp"

namespace tembrin {
namespace {

// Sends requests to a CommandBridge the way a page would, with a key, a command name and JSON
// arguments, and compares the envelope text of each reply. Names starting with plugin: that are
// permitted end in the fake shell operations, and other names go to the dispatcher of a bare
// application. The fake keeps what it was asked to do, so tests can check both the reply and its
// effect. Replies may come during the call or later, which the confirm and main-context tests
// control by hand.
constexpr const char* kKey = "abcdefghij0123456789";

// The smallest Application the bridge can be built on: it drops emitted events, so no window is
// needed.
class NoShellApp final : public Application {
 public:
  explicit NoShellApp(Clock& clock) : Application(clock) {}
  void emit(std::string_view, const std::string&) override {}
};

// Stands in for the window and the dialogs. Setters store what they get and getters return it, so
// a reply can be checked against the operation before it.
class FakeOps final : public ShellOps {
 public:
  void show_message(const std::string& text) override { messages.push_back(text); }
  // Keeps the callback instead of answering, so the test decides when the user has chosen. Another
  // confirm replaces the stored callback.
  void ask_confirm(const std::string& text, std::function<void(bool)> done) override {
    messages.push_back(text);
    pending_confirm = std::move(done);
  }
  std::string title() override { return current_title; }
  void set_title(const std::string& t) override { current_title = t; }
  bool is_fullscreen() override { return fullscreen; }
  void set_fullscreen(bool on) override { fullscreen = on; }
  bool is_focused() override { return true; }
  bool is_visible() override { return true; }
  std::pair<int, int> inner_size() override { return {1440, 900}; }
  void listen(const std::string& event, bool on) override {
    // The sign tells starting to listen from stopping, and one list keeps the order of the two.
    listened.push_back((on ? "+" : "-") + event);
  }

  std::vector<std::string> messages;
  std::vector<std::string> listened;
  std::function<void(bool)> pending_confirm;
  std::string current_title = "Tembrin DMX";
  bool fullscreen = false;
};

class CommandBridgeTest : public ::testing::Test {
 protected:
  CommandBridgeTest() : app(clock), bridge(app, ops, kKey) {}

  // The envelope of the one reply to a request.
  std::vector<std::string> call(std::string_view key, const std::string& name,
                                std::string_view args = "{}") {
    // The callback below refers to this local vector, so it must not run once call has returned. A
    // test that expects a late answer calls handle itself with a vector that lives longer.
    std::vector<std::string> replies;
    bridge.handle(key, name, args, [&](Reply r) { replies.push_back(reply_envelope(r)); });
    return replies;
  }

  // Members are built in this order and the bridge is given the three before it, so it has to stay
  // last.
  SystemClock clock;
  NoShellApp app;
  FakeOps ops;
  CommandBridge bridge;
};

using Replies = std::vector<std::string>;

TEST_F(CommandBridgeTest, RequestsWithoutTheRunsKeyNeverReachTheDispatcher) {
  // With the key, the dispatcher answers (here: no state registered yet).
  const Replies reached = call(kKey, "get_artnet_config");
  ASSERT_EQ(reached.size(), 1u);
  // No state was registered, so this error can only come from behind the key check.
  EXPECT_NE(reached[0].find("state not managed"), std::string::npos) << reached[0];
  // An empty key, one that is a character short, one with a different last character, and one in
  // capitals: the comparison is exact and covers the full length.
  for (std::string_view key :
       {"", "abcdefghij012345678", "abcdefghij0123456780", "ABCDEFGHIJ0123456789"}) {
    EXPECT_EQ(call(key, "get_artnet_config"), Replies{R"({"err":"invalid invoke key"})"}) << key;
    EXPECT_EQ(call(key, "plugin:dialog|message", R"({"message":"x"})"),
              Replies{R"({"err":"invalid invoke key"})"});
  }
  // The refused message requests must not have opened a dialog either.
  EXPECT_TRUE(ops.messages.empty());
}

TEST_F(CommandBridgeTest, UnknownNamesAndRefusedOperations) {
  EXPECT_EQ(call(kKey, "nope"), Replies{R"({"err":"Command nope not found"})"});
  // Command names are case-sensitive.
  EXPECT_EQ(call(kKey, "GET_ARTNET_CONFIG"),
            Replies{R"({"err":"Command GET_ARTNET_CONFIG not found"})"});
  EXPECT_EQ(call(kKey, "plugin:fs|read"), Replies{R"({"err":"Command plugin:fs|read not found"})"});
  // These four get their own answer, not allowed, which differs from the not found given for an
  // unknown plugin name.
  for (const char* op : {"plugin:dialog|open", "plugin:dialog|save", "plugin:updater|check",
                         "plugin:updater|download_and_install"}) {
    EXPECT_EQ(call(kKey, op), Replies{"{\"err\":\"" + std::string(op) + " not allowed\"}"});
  }
  const Replies bad_json = call(kKey, "get_artnet_config", "{");
  ASSERT_EQ(bad_json.size(), 1u);
  // Only the start is compared. What follows the colon is left to the JSON parser.
  EXPECT_TRUE(bad_json[0].starts_with(R"({"err":"invalid args for command `get_artnet_config`: )"))
      << bad_json[0];
}

TEST_F(CommandBridgeTest, DialogOperations) {
  EXPECT_EQ(call(kKey, "plugin:dialog|message", R"({"message":"Bonjour"})"),
            Replies{R"({"ok":null})"});
  EXPECT_EQ(ops.messages, std::vector<std::string>{"Bonjour"});

  // confirm answers only when the dialog does.
  const Replies before = call(kKey, "plugin:dialog|confirm", R"({"message":"Sûr ?"})");
  // The callback kept from this request refers to a vector that is gone. It is never run, because
  // the next confirm replaces it.
  EXPECT_TRUE(before.empty());
  std::vector<std::string> later;
  bridge.handle(kKey, "plugin:dialog|confirm", R"({"message":"Encore ?"})",
                [&](Reply r) { later.push_back(reply_envelope(r)); });
  ASSERT_TRUE(ops.pending_confirm);
  ops.pending_confirm(true);
  // The choice is passed on as a JSON boolean in the ok envelope.
  EXPECT_EQ(later, Replies{R"({"ok":true})"});

  const Replies missing = call(kKey, "plugin:dialog|message", "{}");
  EXPECT_EQ(missing, Replies{"{\"err\":\"invalid args `message` for command "
                             "`plugin:dialog|message`: command plugin:dialog|message missing "
                             "required key message\"}"});
}

TEST_F(CommandBridgeTest, WindowAndEventOperations) {
  EXPECT_EQ(call(kKey, "plugin:window|set_title", R"({"title":"Tembrin DMX — Mariage"})"),
            Replies{R"({"ok":null})"});
  // Checks the operation's effect, then reads the title back through the bridge, including its
  // dash outside ASCII.
  EXPECT_EQ(ops.current_title, "Tembrin DMX — Mariage");
  EXPECT_EQ(call(kKey, "plugin:window|title"), Replies{R"({"ok":"Tembrin DMX — Mariage"})"});
  EXPECT_EQ(call(kKey, "plugin:window|is_fullscreen"), Replies{R"({"ok":false})"});
  EXPECT_EQ(call(kKey, "plugin:window|set_fullscreen", R"({"fullscreen":true})"),
            Replies{R"({"ok":null})"});
  EXPECT_TRUE(ops.fullscreen);
  EXPECT_EQ(call(kKey, "plugin:window|inner_size"),
            Replies{R"({"ok":{"width":1440,"height":900}})"});
  EXPECT_EQ(call(kKey, "plugin:app|version"), Replies{R"({"ok":"0.2.0"})"});
  EXPECT_EQ(call(kKey, "plugin:event|listen", R"({"event":"update-progress"})"),
            Replies{R"({"ok":null})"});
  EXPECT_EQ(call(kKey, "plugin:event|unlisten", R"({"event":"update-progress"})"),
            Replies{R"({"ok":null})"});
  EXPECT_EQ(ops.listened, (std::vector<std::string>{"+update-progress", "-update-progress"}));
  // An argument of the wrong type is reported with the argument's name and the command's name, as
  // a missing one is.
  const Replies wrong_type = call(kKey, "plugin:window|set_title", R"({"title":5})");
  ASSERT_EQ(wrong_type.size(), 1u);
  EXPECT_TRUE(wrong_type[0].starts_with(
      R"({"err":"invalid args `title` for command `plugin:window|set_title`: invalid type: integer `5`)"))
      << wrong_type[0];
}

TEST(CommandBridgeMainContext, ShellOperationsWaitForTheMainContextAndKeepTheirOrder) {
  SystemClock clock;
  NoShellApp app(clock);
  FakeOps ops;
  std::vector<std::function<void()>> main_queue;
  // The last argument decides where shell operations run. Here it only queues the tasks, so the
  // test can look at the state before and after they run.
  CommandBridge bridge(app, ops, kKey, {},
                       [&](std::function<void()> task) { main_queue.push_back(std::move(task)); });
  std::vector<std::string> replies;
  auto record = [&](Reply r) { replies.push_back(reply_envelope(r)); };

  bridge.handle(kKey, "plugin:window|set_title", R"({"title":"Deux"})", record);
  bridge.handle(kKey, "plugin:window|title", "{}", record);
  bridge.handle(kKey, "nope", "{}", record);
  // Only the request that needs no window was answered on the serving thread.
  EXPECT_EQ(replies, Replies{R"({"err":"Command nope not found"})"});
  // set_title has been accepted but not carried out, so the fake still has its initial title.
  EXPECT_EQ(ops.current_title, "Tembrin DMX");
  ASSERT_EQ(main_queue.size(), 2u);
  // Running the tasks in order makes the title request see Deux. In the reverse order it would
  // answer Tembrin DMX.
  for (auto& task : main_queue) task();
  EXPECT_EQ(replies,
            (Replies{R"({"err":"Command nope not found"})", R"({"ok":null})", R"({"ok":"Deux"})"}));
}

TEST(ReplyEnvelope, PassesTheJsonTextThroughAsItIs) {
  // z stays ahead of a and 1.0 keeps its decimal, so the text is inserted without being parsed and
  // written again.
  EXPECT_EQ(reply_envelope(Reply::json_text(R"({"z":1.0,"a":[1,2]})")),
            R"({"ok":{"z":1.0,"a":[1,2]}})");
  EXPECT_EQ(reply_envelope(Reply::null()), R"({"ok":null})");
  // Quotes are escaped for JSON, while the accented letter stays as it is.
  EXPECT_EQ(reply_envelope(Reply::error("Écriture \"impossible\"")),
            R"({"err":"Écriture \"impossible\""})");
  // Raw bytes travel as base64: 0, 1, 254 give AAH+ and the single 255 left over gives /w with two
  // padding signs.
  EXPECT_EQ(reply_envelope(Reply::raw_bytes({0, 1, 254, 255})), R"({"bytes":"AAH+/w=="})");
}

}  // namespace
}  // namespace tembrin

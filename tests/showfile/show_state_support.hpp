// An application with a hand-made state and a base folder, for calling the show-file commands.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/dispatch.hpp"
#include "app/file_dialogs.hpp"
#include "support/temp_folder.hpp"

namespace tembrin::testkit {

// Lets tests call commands by name on an application whose state is made by hand and whose base
// folder lies in a temporary folder. Spawned tasks run at once on the calling thread and emitted
// events are dropped, so call() can expect the reply before it returns. ok() and error() go
// through call() and also check how it ended.
class TestApplication final : public Application {
 public:
  explicit TestApplication(Clock& clock) : Application(clock) {}
  void emit(std::string_view, const std::string&) override {}
  void spawn(std::function<void()> task) override { task(); }
  FileDialogs* dialogs() override { return dialogs_; }
  FileDialogs* dialogs_ = nullptr;
};

struct CallResult {
  bool ok = false;
  std::string text;  // the JSON text, or the error text
  // An error text is usually not JSON and then gives a null value, so a failed call does not also
  // break the reading of its result.
  Json value() const {
    auto v = parse_json(text);
    return v.ok() ? *v : Json();
  }
};

class ShowStateFixture : public ::testing::Test {
 protected:
  ShowStateFixture() : app(system_clock()) {
    auto s = std::make_unique<AppState>(std::make_shared<Engine>(Instant{}), system_clock());
    s->show_file.lock()->base_dir = base();
    app.manage(std::move(s));
  }
  // The state was handed over through manage(), yet it is deleted here, while the application and
  // the folder still exist.
  ~ShowStateFixture() override { delete app.state(); }

  AppState& state() { return *app.state(); }
  std::filesystem::path base() const { return folder.path() / "data"; }
  void set_snapshot(std::optional<Json> doc) { *state().show_snapshot.lock() = std::move(doc); }

  CallResult call(const std::string& name, Json args = Json::object()) {
    CallResult out;
    // The callback writes to locals of this function, so the reply must come before the dispatch
    // returns.
    bool replied = false;
    const bool found = dispatch_command(app, {name, std::move(args), false}, [&](Reply r) {
      replied = true;
      out.ok = !r.is_error();
      out.text = r.text();
    });
    EXPECT_TRUE(found) << name;
    EXPECT_TRUE(replied) << name;
    return out;
  }
  Json ok(const std::string& name, Json args = Json::object()) {
    auto r = call(name, std::move(args));
    EXPECT_TRUE(r.ok) << name << ": " << r.text;
    return r.value();
  }
  std::string error(const std::string& name, Json args = Json::object()) {
    auto r = call(name, std::move(args));
    EXPECT_FALSE(r.ok) << name << ": " << r.text;
    return r.text;
  }

  TempFolder folder;
  TestApplication app;
};

// Numbers as a parser gives them: "version" 1 is an unsigned integer.
inline Json show_with(unsigned fixtures, unsigned scenes = 0) {
  Json doc = {{"version", 1u}, {"fixtures", Json::array()}, {"scenes", Json::array()}};
  // The ids run from 1, so show_with(2) holds fixtures 1 and 2.
  for (unsigned i = 0; i < fixtures; ++i) doc["fixtures"].push_back({{"id", i + 1}});
  for (unsigned i = 0; i < scenes; ++i)
    doc["scenes"].push_back({{"name", "S" + std::to_string(i)}});
  return doc;
}

}  // namespace tembrin::testkit

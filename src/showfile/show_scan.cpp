// The show counts from the parser's events, keeping only what the counts need.
#include "showfile/show_scan.hpp"

#include <cstdint>
#include <vector>

#include "json/json.hpp"

namespace tembrin {
namespace {

// The members that matter, at the level where they matter.
enum class Member { Other, Version, Fixtures, Scenes, Executors, Cues };

// What an open container is to the counts.
enum class Role { Other, Document, Fixtures, Scenes, Executors, Executor, Cues };

struct Level {
  Role role;
  Member key = Member::Other;  // the member whose value comes next, in an object
  bool has_cues = false;       // an executor whose last "cues" is a non-empty array
};

// Every repeated member counts by its last value, as the document keeps it.
class CountingEvents final : public nlohmann::json_sax<Json> {
 public:
  std::optional<ShowCounts> counts() const {
    if (!document_ || !version_one_ || !fixtures_) return std::nullopt;
    return ShowCounts{*fixtures_, scenes_.value_or(0), executors_.value_or(0)};
  }

  bool null() override { return scalar(false); }
  bool boolean(bool) override { return scalar(false); }
  bool number_integer(number_integer_t) override { return scalar(false); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(v == 1); }
  bool number_float(number_float_t, const string_t&) override { return scalar(false); }
  bool string(string_t&) override { return scalar(false); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    open(false);
    return true;
  }
  bool key(string_t& name) override {
    Level& level = levels_.back();
    if (level.role == Role::Document) {
      level.key = name == "version"     ? Member::Version
                  : name == "fixtures"  ? Member::Fixtures
                  : name == "scenes"    ? Member::Scenes
                  : name == "executors" ? Member::Executors
                                        : Member::Other;
    } else if (level.role == Role::Executor) {
      level.key = name == "cues" ? Member::Cues : Member::Other;
    }
    return true;
  }
  bool end_object() override {
    const bool counted = levels_.back().role == Role::Executor && levels_.back().has_cues;
    levels_.pop_back();
    if (counted) ++*executors_;
    return true;
  }
  bool start_array(std::size_t) override {
    open(true);
    return true;
  }
  bool end_array() override {
    levels_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A value in the innermost container, before a container value is pushed. `one` tells whether
  // it is the unsigned integer 1.
  void value_in_parent(bool is_array, bool one) {
    if (levels_.empty()) return;
    Level& parent = levels_.back();
    switch (parent.role) {
      case Role::Document:
        switch (parent.key) {
          case Member::Version:
            version_one_ = one;
            break;
          case Member::Fixtures:
            fixtures_ = is_array ? std::optional<std::uint64_t>(0) : std::nullopt;
            break;
          case Member::Scenes:
            scenes_ = is_array ? std::optional<std::uint64_t>(0) : std::nullopt;
            break;
          case Member::Executors:
            executors_ = is_array ? std::optional<std::uint64_t>(0) : std::nullopt;
            break;
          case Member::Other:
          case Member::Cues:
            break;
        }
        break;
      case Role::Fixtures:
        ++*fixtures_;
        break;
      case Role::Scenes:
        ++*scenes_;
        break;
      case Role::Executor:
        // A later "cues" replaces an earlier one; its elements set the mark again.
        if (parent.key == Member::Cues) parent.has_cues = false;
        break;
      case Role::Cues:
        levels_[levels_.size() - 2].has_cues = true;
        break;
      case Role::Executors:
      case Role::Other:
        break;
    }
  }

  bool scalar(bool one) {
    if (levels_.empty()) return true;  // a document that is not an object
    value_in_parent(false, one);
    return true;
  }

  // A container opens: a value of its parent, and a role from that parent and the member it
  // fills.
  void open(bool is_array) {
    Role role = Role::Other;
    if (levels_.empty()) {
      document_ = !is_array;
      if (document_) role = Role::Document;
    } else {
      value_in_parent(is_array, false);
      const Level& parent = levels_.back();
      if (parent.role == Role::Document && is_array) {
        role = parent.key == Member::Fixtures    ? Role::Fixtures
               : parent.key == Member::Scenes    ? Role::Scenes
               : parent.key == Member::Executors ? Role::Executors
                                                 : Role::Other;
      } else if (parent.role == Role::Executors && !is_array) {
        role = Role::Executor;
      } else if (parent.role == Role::Executor && parent.key == Member::Cues && is_array) {
        role = Role::Cues;
      }
    }
    levels_.push_back({role});
  }

  std::vector<Level> levels_;
  bool document_ = false;
  bool version_one_ = false;
  std::optional<std::uint64_t> fixtures_;
  std::optional<std::uint64_t> scenes_;
  std::optional<std::uint64_t> executors_;
};

}  // namespace

std::optional<ShowCounts> scan_show_counts(std::string_view text) {
  CountingEvents events;
  if (!scan_json(text, events)) return std::nullopt;
  return events.counts();
}

}  // namespace tembrin

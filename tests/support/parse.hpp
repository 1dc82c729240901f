// A JSON text the test itself wrote, parsed; a typo in it fails the test where it is used.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "json/json.hpp"

namespace tembrin::testkit {

inline Json parse(std::string_view text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : Json();
}

}  // namespace tembrin::testkit

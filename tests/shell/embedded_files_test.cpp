// The built-in pages, their lookup and types, the application configuration and context.
#include <gtest/gtest.h>

#include <regex>

#include "app/app_config.hpp"
#include "assets/embedded_files.hpp"
#include "json/base64.hpp"
#include "shell/app_context.hpp"
#include "shell/shell_window.hpp"

namespace tembrin {
namespace {

// Checks the data built into the program and the small rules around it. The page is read from the
// embedded table, and the table is then walked to confirm that its style sheet and script are
// named in the page and that each entry decodes to its recorded size. Further tests cover content
// types, mapping a request to an asset, permitted navigations, the configuration values and the
// refusal to start without a start page. A file that is missing reads as an empty string here.
std::string text_of(std::string_view path) {
  auto bytes = ui_assets().read(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(UiAssets, ThePageItsStyleSheetScriptAndFonts) {
  const std::string page = text_of("/index.html");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
  EXPECT_NE(page.find("id=\"splash-fill\""), std::string::npos);
  EXPECT_NE(page.find("Démarrage…"), std::string::npos);

  // The first group is optional and matches only the tight family, which is how the loop tells the
  // two families apart.
  const std::regex font(
      R"(/assets/inter(-tight)?-(cyrillic|cyrillic-ext|greek|greek-ext|latin|latin-ext|vietnamese)-(\d00)-normal-[A-Za-z0-9_-]+\.woff2?)");
  int fonts = 0, tight = 0, css = 0, js = 0;
  for (const auto& f : ui_assets().files) {
    const std::string path(f.path);
    std::smatch m;
    if (std::regex_match(path, m, font)) {
      ++fonts;
      if (m[1].matched) ++tight;
    } else if (path.ends_with(".css")) {
      ++css;
      // The page refers to its assets by exactly these paths.
      EXPECT_NE(page.find(path), std::string::npos) << path;
    } else if (path.ends_with(".js")) {
      ++js;
      EXPECT_NE(page.find(path), std::string::npos) << path;
    }
    // Every stored stream decodes to its recorded size.
    auto bytes = ui_assets().read(f.path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(bytes->size(), f.size) << path;
    // An entry stored uncompressed must have equal sizes, since nothing is there to expand.
    if (!f.compressed) {
      EXPECT_EQ(f.stored_size, f.size) << path;
    }
  }
  EXPECT_EQ(fonts, 112);
  // Tight fonts are counted in both numbers: 42 of the 112, leaving 70 of the other family. Adding
  // or removing a font file means changing these counts.
  EXPECT_EQ(tight, 42);
  EXPECT_EQ(css, 1);
  EXPECT_EQ(js, 1);
  const auto* html = ui_assets().find("/index.html");
  ASSERT_NE(html, nullptr);
  EXPECT_TRUE(html->compressed);
  EXPECT_LT(html->stored_size, html->size);
  EXPECT_EQ(ui_assets().find("/missing.js"), nullptr);
  // Lookup is by the exact path, leading slash included.
  EXPECT_EQ(ui_assets().find("index.html"), nullptr);
}

TEST(UiAssets, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-x.js", "text/javascript"},
      {"/assets/index-x.css", "text/css"},
      {"/assets/inter-latin-400-normal-x.woff2", "font/woff2"},
      {"/assets/inter-latin-400-normal-x.woff", "font/woff"},
      {"/icons/32x32.PNG", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/noext", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  // The extension is matched without regard to case, as .PNG shows. Only the last path segment
  // counts, so the dot in /dir.v2/file gives no extension and the type falls back to the general
  // one.
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(Scheme, RequestPathsAndAllowedNavigations) {
  // An empty path and a bare slash both lead to the start page. A query or a fragment is cut off
  // before the lookup.
  EXPECT_EQ(asset_path_for("/", "index.html"), "/index.html");
  EXPECT_EQ(asset_path_for("", "index.html"), "/index.html");
  EXPECT_EQ(asset_path_for("/assets/a.js?v=1", "index.html"), "/assets/a.js");
  EXPECT_EQ(asset_path_for("/index.html#top", "index.html"), "/index.html");
  EXPECT_TRUE(navigation_allowed("tembrin://localhost/index.html"));
  EXPECT_TRUE(navigation_allowed("about:blank"));
  EXPECT_TRUE(navigation_allowed("about:srcdoc"));
  // The host has to match as a whole: localhost.evil starts with the right letters but is a
  // different host.
  for (const char* uri : {"https://example.org/", "file:///etc/passwd", "tembrin://other/x",
                          "tembrin://localhost.evil/", "data:text/html,x", "javascript:alert(1)"}) {
    EXPECT_FALSE(navigation_allowed(uri)) << uri;
  }
}

TEST(AppConfig, IdentityWindowAndUpdater) {
  const AppConfig& c = app_config();
  EXPECT_EQ(c.product_name, "Tembrin DMX");
  EXPECT_EQ(c.version, "0.2.0");
  EXPECT_EQ(c.identifier, "fr.tembrin.dmx");
  EXPECT_EQ(c.package_name, "tembrin-dmx");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.start_page, "index.html");
  EXPECT_EQ(c.window.title, "Tembrin DMX");
  EXPECT_EQ((std::array{c.window.width, c.window.height, c.window.min_width, c.window.min_height}),
            (std::array{1440, 900, 1200, 760}));
  EXPECT_EQ(c.window.background, (std::array<std::uint8_t, 4>{8, 8, 12, 255}));
  EXPECT_FALSE(c.window.file_drop);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/latest.json"));
  // 152 base64 characters are 38 groups of four, so they hold at most 114 bytes. The decoded text
  // must open with the comment line of a minisign public key.
  EXPECT_EQ(c.updater.pubkey.size(), 152u);
  const auto bytes = base64_decode(c.updater.pubkey);
  ASSERT_TRUE(bytes);
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key ")) << text;
}

TEST(AppContext, NeedsTheStartPage) {
  auto context = app_context();
  ASSERT_TRUE(context.ok()) << context.error();
  // Compares addresses: the context refers to the one embedded table and holds no copy of it.
  EXPECT_EQ(context->pages, &ui_assets());
  // A table without files stands for a build that lacks its pages. The error has to name the page
  // that was looked for.
  const EmbeddedTable empty{nullptr, {}};
  auto refused = app_context_with(empty);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("/index.html"), std::string::npos);
}

}  // namespace
}  // namespace tembrin

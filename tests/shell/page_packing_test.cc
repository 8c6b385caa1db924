/*
 * Checks how the page build is packed into the program. It covers script hashes in the form a
 * content security policy lists them, the hashes of inline scripts found in HTML, and the embedded
 * table of compressed files with its index page. It also covers pack_page_folder, which reads a
 * build folder into a sorted table and generates C++ source for it. The embedded tests read the
 * table through find_page_asset and decompress_asset, and tie the table's global script hash to
 * the policy built from it.
 */
#include "shell/page_packing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "base/base64.h"
#include "base/digest.h"
#include "shell/context.h"

namespace quorvel {
namespace {

TEST(ScriptHashTest, IsThePolicyHashSourceOfTheBytes) {
  // SHA-256 of "" and of "abc", as the policy writes them.
  EXPECT_EQ(script_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(InlineScriptHashesTest, HashesOnlyScriptsWithoutSource) {
  struct Case {
    const char* html;
    std::vector<std::string> hashes;
  };
  // Only a script tag without a src attribute is hashed. Tag and attribute match in any case, with
  // spaces allowed around '='. data-src is not src, and a tag named scripts is not a script. An
  // empty body is hashed as the empty text, and hashes come out in document order.
  const Case cases[] = {
      {R"(<script type="module" crossorigin src="/assets/index-a.js"></script>)", {}},
      {R"(<SCRIPT SRC = "/a.js"></SCRIPT>)", {}},
      {"<script>abc</script>", {script_hash_source("abc")}},
      {R"(<script type="module">abc</script><p>x</p><script data-src="x"></script>)",
       {script_hash_source("abc"), script_hash_source("")}},
      {"<scripts>abc</scripts>", {}},
      {"<p>no scripts</p>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(inline_script_hashes(c.html), c.hashes);
  }
}

// The table packed from our own page build.
class EmbeddedPageTest : public ::testing::Test {
 protected:
  static std::string file(std::string_view key) {
    // An unknown key and a failed decompression both give the empty text, which is why the tests
    // below check results for being non-empty.
    const PageAsset* asset = find_page_asset(embedded_page_assets(), key);
    if (!asset) return {};
    return decompress_asset(*asset).value_or("");
  }
};

TEST_F(EmbeddedPageTest, IndexPullsInOneScriptAndOneStyleSheetOfTheTable) {
  const std::string html = file("/index.html");
  ASSERT_FALSE(html.empty());
  std::smatch m;
  // These patterns fix the exact tags the build writes. Group 1 is the asset key, which must also
  // be a key of the table.
  const std::regex script(R"re(<script type="module" crossorigin src="(/assets/[^"]+\.js)"></script>)re");
  const std::regex style(R"re(<link rel="stylesheet" crossorigin href="(/assets/[^"]+\.css)">)re");
  // Counts non-overlapping matches over the whole page.
  auto count = [&html](const std::regex& re) {
    return std::distance(std::sregex_iterator(html.begin(), html.end(), re), std::sregex_iterator());
  };
  // Exactly one script tag and one style sheet link appear anywhere in the page.
  EXPECT_EQ(count(std::regex("<script")), 1);
  EXPECT_EQ(count(std::regex("rel=\"stylesheet\"")), 1);
  ASSERT_TRUE(std::regex_search(html, m, script));
  const std::string script_key = m[1];
  ASSERT_TRUE(std::regex_search(html, m, style));
  const std::string style_key = m[1];
  EXPECT_FALSE(file(script_key).empty());
  EXPECT_FALSE(file(style_key).empty());
  // The root holds the first screen, which the page replaces when it mounts.
  EXPECT_TRUE(std::regex_search(html, std::regex(R"re(<div id="root">\s*<div class="first-screen")re")));

  // The one global hash is the script's, and the policy of the page carries it.
  const PageAssets assets = embedded_page_assets();
  // The index page's only script is external, so the page adds no page hashes of its own. The
  // single global hash is computed over the decompressed script file and must follow 'self'
  // directly in the script-src directive.
  ASSERT_EQ(assets.global_script_hashes.size(), 1u);
  EXPECT_EQ(assets.global_script_hashes[0], script_hash_source(file(script_key)));
  EXPECT_TRUE(page_script_hashes(assets, "/index.html").empty());
  const std::string policy = content_security_policy(build_shell_context(assets), "/index.html");
  EXPECT_NE(policy.find("script-src 'self' " + std::string(assets.global_script_hashes[0]) + ";"), std::string::npos);
}

TEST_F(EmbeddedPageTest, EveryFileDecompressesUnderAnAbsoluteKey) {
  const PageAssets assets = embedded_page_assets();
  // Each key must start with '/' and contain no '..', and each file must decompress.
  for (const PageAsset& asset : assets.files) {
    SCOPED_TRACE(asset.key);
    EXPECT_TRUE(asset.key.starts_with("/"));
    EXPECT_EQ(asset.key.find(".."), std::string_view::npos);
    EXPECT_TRUE(decompress_asset(asset).has_value());
  }
}

TEST(PackPageFolderTest, PacksEveryFileAndGeneratesItsTable) {
  // The folder name carries the random seed so separate runs do not share a folder.
  auto dist = std::filesystem::temp_directory_path() /
              ("quorvel-pack-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dist / "assets");
  auto put = [&](const std::string& relative, const std::string& text) {
    std::ofstream(dist / relative, std::ios::binary) << text;
  };
  put("index.html", "<html><script>inline()</script></html>");
  put("assets/index-b.js", "b()");
  put("assets/index-a.js", "a()");
  // The file name holds quotes and the content holds a NUL and a backslash, all of which the
  // generated source has to escape. The length 9 is given so the string keeps the bytes after the
  // NUL.
  put("logo \"q\".png", std::string("\x89PNG\0\x01?\\", 9));

  auto page = pack_page_folder(dist);
  ASSERT_TRUE(page) << page.error();
  std::vector<std::string> keys;
  for (const auto& f : page->files) keys.push_back(f.key);
  // Keys are the relative paths with a leading '/', sorted byte-wise. So assets/ comes before
  // index.html, and the logo comes last at index 3.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"/assets/index-a.js", "/assets/index-b.js", "/index.html", "/logo \"q\".png"}));
  // Each .js file adds a global hash of its content in key order, so a() comes before b() even
  // though b was written first. The index page's inline script gives its single page entry.
  EXPECT_EQ(page->global_script_hashes,
            (std::vector<std::string>{script_hash_source("a()"), script_hash_source("b()")}));
  ASSERT_EQ(page->page_script_hashes.size(), 1u);
  EXPECT_EQ(page->page_script_hashes[0].second, std::vector<std::string>{script_hash_source("inline()")});

  const std::string source = page_assets_source(*page);
  // The logo, fourth in sorted order, becomes kFile3. sizeof minus one drops the NUL that a string
  // literal ends with. The index page entry points at its hash list, kPageHashes0.
  EXPECT_NE(source.find(R"({"/logo \"q\".png", {kFile3, sizeof kFile3 - 1}})"), std::string::npos);
  EXPECT_NE(source.find(R"({"/index.html", kPageHashes0})"), std::string::npos);

  // A folder without index.html is refused with a message that names the folder.
  std::filesystem::remove(dist / "index.html");
  auto missing = pack_page_folder(dist);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The page folder " + dist.string() + " holds no index.html");
  std::filesystem::remove_all(dist);
}

}  // namespace
}  // namespace quorvel

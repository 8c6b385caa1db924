/*
 * Tests the in-memory page server: assets are held compressed under exact path keys, a request is
 * served by matching its URI path against those keys, and the stored bytes are decompressed for
 * the reply. HTML replies also carry a content security policy built from the global script hashes
 * plus the ones listed for that page. The origin check decides which URIs a frame may navigate to.
 */
#include "shell/asset_server.h"

#include <gtest/gtest.h>

#include "shell/origin.h"

namespace quorvel {
namespace {

// value() throws if compression fails, which fails the test rather than passing on bad data.
std::vector<std::uint8_t> packed(std::string_view text) {
  std::string stream = compress_asset_bytes(text).value();
  return {stream.begin(), stream.end()};
}

// A small asset set shaped like the packed page.
struct FakePage {
  std::vector<std::uint8_t> html = packed("<!doctype html><div id=\"root\"></div>");
  std::vector<std::uint8_t> script = packed("console.log(1)");
  // These bytes are not a valid compressed stream, so serving them reports a decompression failure
  // with status 500.
  std::vector<std::uint8_t> broken = {0x1b, 0x01, 0x02};
  std::vector<PageAsset> files = {{"/index.html", html}, {"/assets/index-a1.js", script}, {"/broken.css", broken}};
  std::vector<std::string_view> global = {"'sha256-AAAA'"};
  std::vector<std::string_view> inline_hashes = {"'sha256-BBBB'"};
  std::vector<PageScriptHashes> per_page = {{"/index.html", inline_hashes}};
  ShellContext context = build_shell_context(PageAssets{files, global, per_page});
};

TEST(AssetServerTest, ServesKeysFromMemoryAndNothingElse) {
  FakePage page;
  struct Case {
    const char* uri;
    int status;
    std::string_view content_type;
    const char* body;
  };
  // Only the exact key after the host matches: query and fragment are dropped, but / is not mapped
  // to index.html, and neither dot segments, their percent-encoded form nor a doubled slash is
  // resolved, so none reaches a stored file. Any host other than localhost is refused.
  const Case cases[] = {
      {"quorvel://localhost/index.html", 200, "text/html; charset=utf-8", "<!doctype html><div id=\"root\"></div>"},
      {"quorvel://localhost/index.html?from=reload#top", 200, "text/html; charset=utf-8",
       "<!doctype html><div id=\"root\"></div>"},
      {"quorvel://localhost/assets/index-a1.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"quorvel://localhost/", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost/missing.png", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost/../../etc/passwd", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost/%2E%2E/etc/passwd", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost/assets/../index.html", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost//index.html", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://other/index.html", 404, "text/plain; charset=utf-8", "Not Found"},
      {"quorvel://localhost/broken.css", 500, "text/plain; charset=utf-8", "Failed to decompress asset /broken.css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    AssetReply reply = serve_page_asset(page.context, c.uri);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.content_type, c.content_type);
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST(AssetServerTest, HtmlPagesCarryThePolicyWithTheirScriptHashes) {
  FakePage page;
  // script-src lists the global hashes first, then the page's own.
  const std::string policy =
      "default-src 'self'; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' asset: data: blob:; font-src 'self' data:; connect-src 'self' ipc:; object-src 'none'; "
      "base-uri 'self'; frame-ancestors 'none'; form-action 'self'";
  EXPECT_EQ(serve_page_asset(page.context, "quorvel://localhost/index.html").content_security_policy, policy);
  // Replies that are not HTML carry no policy.
  EXPECT_EQ(serve_page_asset(page.context, "quorvel://localhost/assets/index-a1.js").content_security_policy, "");
}

TEST(PageAssetsTest, DecompressionRefusesDamagedStreams) {
  const std::string text(100000, 'q');
  std::string stream = compress_asset_bytes(text).value();
  auto as_asset = [](const std::string& bytes) {
    return PageAsset{"/x.js", {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}};
  };
  EXPECT_EQ(decompress_asset(as_asset(stream)), text);
  // A stream cut short by one byte or followed by extra bytes is refused.
  EXPECT_FALSE(decompress_asset(as_asset(stream.substr(0, stream.size() - 1))));  // cut short
  EXPECT_FALSE(decompress_asset(as_asset(stream + "x")));                         // trailing bytes
  // Empty text survives compression and decompression as empty text.
  EXPECT_EQ(decompress_asset(as_asset(compress_asset_bytes("").value())), "");
}

TEST(OriginTest, FramesStayOnThePageOrigin) {
  struct Case {
    const char* uri;
    bool allowed;
  };
  // Only URIs on the localhost host with a path are allowed: the origin without a slash, a longer
  // host that starts with localhost, a user-info form, and file, web, about and data URIs are all
  // refused.
  const Case cases[] = {
      {"quorvel://localhost/index.html", true},
      {"quorvel://localhost/", true},
      {"quorvel://localhost", false},
      {"quorvel://localhost.evil/index.html", false},
      {"quorvel://localhost@evil/index.html", false},
      {"file:///home/user/trace.json", false},  // a dropped file
      {"https://example.com/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(frame_may_navigate(c.uri), c.allowed);
  }
}

}  // namespace
}  // namespace quorvel

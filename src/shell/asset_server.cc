/*
 * Maps a request URI to an embedded page asset, decompresses it and wraps it in a reply, adding a
 * content security policy for HTML.
 */
#include "shell/asset_server.h"

#include "shell/origin.h"

namespace quorvel {

AssetReply serve_page_asset(const ShellContext& context, std::string_view uri) {
  auto path = page_uri_path(uri);
  // A URI with no page path is answered like an unknown path, with 404.
  const PageAsset* asset = path ? find_page_asset(context.assets, *path) : nullptr;
  if (!asset) return AssetReply{404, "Not Found", "text/plain; charset=utf-8", "Not Found", {}};
  auto bytes = decompress_asset(*asset);
  if (!bytes) return AssetReply{500, "Internal Server Error", "text/plain; charset=utf-8", bytes.error(), {}};
  AssetReply reply{200, "OK", asset_content_type(asset->key), std::move(*bytes), {}};
  if (asset->key.ends_with(".html")) reply.content_security_policy = content_security_policy(context, asset->key);
  return reply;
}

}  // namespace quorvel

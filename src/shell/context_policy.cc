/*
 * Joins the context's directives in order with "; " and appends the global script hashes, then the
 * requested page's hashes, after the script-src directive only.
 */
#include "shell/context.h"

namespace quorvel {

std::string content_security_policy(const ShellContext& context, std::string_view page_key) {
  std::string policy;
  for (std::string_view directive : context.csp_directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive;
    // The trailing space or exact match keeps directives such as script-src-elem from receiving
    // the hashes.
    if (directive.starts_with("script-src ") || directive == "script-src") {
      for (std::string_view hash : context.assets.global_script_hashes) {
        policy += ' ';
        policy += hash;
      }
      for (std::string_view hash : page_script_hashes(context.assets, page_key)) {
        policy += ' ';
        policy += hash;
      }
    }
  }
  return policy;
}

}  // namespace quorvel

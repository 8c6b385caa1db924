/*
 * proxy_for takes the scheme's proxy variable or all_proxy, then returns nothing when
 * no_proxy_matches exempts the host. no_proxy_matches normalises and parses the host once, then
 * tries each list entry: address entries through in_block, name entries through name_matches, and
 * names only against hosts that are not addresses.
 */
#include "backend/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstdint>

#include "base/text_case.h"

namespace quorvel {
namespace {

// The first of the two spellings that is set to a non-empty value.
std::string first_set(const EnvLookup& env, const char* lower_name, const char* upper_name) {
  for (const char* name : {lower_name, upper_name}) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

// bytes holds the address in network order as inet_pton writes it; bits is the prefix length, the
// full width until parse_block narrows it.
struct Address {
  int family = 0;  // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> bytes{};
  int bits = 0;
};

std::optional<Address> parse_address(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // Brackets are dropped, and the copy gives inet_pton the terminated string it needs.
  std::string copy(text);
  Address a;
  if (inet_pton(AF_INET, copy.c_str(), a.bytes.data()) == 1) {
    a.family = AF_INET;
    a.bits = 32;
    return a;
  }
  if (inet_pton(AF_INET6, copy.c_str(), a.bytes.data()) == 1) {
    a.family = AF_INET6;
    a.bits = 128;
    return a;
  }
  return std::nullopt;
}

// An address entry, with an optional "/bits" block size.
std::optional<Address> parse_block(std::string_view entry) {
  std::size_t slash = entry.find('/');
  std::optional<Address> a = parse_address(entry.substr(0, slash));
  // Without a slash, substr up to npos is the whole entry, so a plain address counts as a
  // full-width block.
  if (!a || slash == std::string_view::npos) return a;
  std::string_view digits = entry.substr(slash + 1);
  int bits = -1;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || bits < 0 || bits > a->bits) {
    return std::nullopt;
  }
  a->bits = bits;
  return a;
}

bool in_block(const Address& host, const Address& block) {
  if (host.family != block.family) return false;
  int full = block.bits / 8;
  for (int i = 0; i < full; ++i) {
    if (host.bytes[i] != block.bytes[i]) return false;
  }
  int rest = block.bits % 8;
  if (rest == 0) return true;
  auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (host.bytes[full] & mask) == (block.bytes[full] & mask);
}

bool name_matches(std::string_view host, std::string_view entry) {
  if (entry.starts_with("*.")) entry.remove_prefix(2);
  while (entry.starts_with('.')) entry.remove_prefix(1);
  while (entry.ends_with('.')) entry.remove_suffix(1);
  if (entry.empty()) return false;
  if (host == entry) return true;
  // The dot check keeps "badexample.com" out of "example.com" while "a.example.com" matches.
  return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool no_proxy_matches(std::string_view list, std::string_view host) {
  std::string name = ascii_lower(host);
  // Brackets and trailing dots go, so "Example.COM." compares as "example.com".
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  while (name.ends_with('.')) name.pop_back();
  std::optional<Address> host_address = parse_address(name);

  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find_first_of(", \t", pos);
    if (end == std::string_view::npos) end = list.size();
    std::string entry = ascii_lower(list.substr(pos, end - pos));
    // Skips the separator; runs of separators yield empty entries, which are dropped next.
    pos = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (std::optional<Address> block = parse_block(entry)) {
      if (host_address && in_block(*host_address, *block)) return true;
      continue;
    }
    // An address host is matched only by address entries.
    if (!host_address && name_matches(name, entry)) return true;
  }
  return false;
}

std::string proxy_for(std::string_view scheme, std::string_view host, const EnvLookup& env) {
  std::string proxy =
      scheme == "https" ? first_set(env, "https_proxy", "HTTPS_PROXY") : first_set(env, "http_proxy", "HTTP_PROXY");
  if (proxy.empty()) proxy = first_set(env, "all_proxy", "ALL_PROXY");
  if (proxy.empty()) return {};
  if (no_proxy_matches(first_set(env, "no_proxy", "NO_PROXY"), host)) return {};
  return proxy;
}

}  // namespace quorvel

// The at-rest decryption on any stored text, and the strict base64 codec.
//
// decrypt_text never fails silently: a text without the prefix comes back
// unchanged, and a text it decrypts encrypts and decrypts to the same text.
// The input encrypted under this run's key decrypts back to it when it is
// UTF-8, and one changed byte of its encrypted form is refused. A text
// base64_decode accepts is the encoding of what it decodes to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/utf8.h"  // describe_invalid_utf8
#include "fuzz_support.h"
#include "store/crypto.h"

using namespace quorvel;
using quorvel::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_private_data_folder();
  require(load_or_create_storage_key().has_value(), "no storage key in the private data folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  auto decrypted = decrypt_text(text);
  if (!text.starts_with("enc:v1")) {
    require(decrypted.has_value() && *decrypted == text, "a plain text does not come back unchanged");
  } else if (decrypted) {
    auto sealed = encrypt_text(*decrypted);
    require(sealed.has_value(), "a decrypted text cannot be encrypted again");
    auto opened = decrypt_text(*sealed);
    require(opened.has_value() && *opened == *decrypted, "a decrypted text does not survive encryption");
  }

  if (auto decoded = base64_decode(text)) {
    require(base64_encode(*decoded) == text, "base64 accepts a text that is not its own encoding");
  }

  if (describe_invalid_utf8(text)) return 0;
  auto sealed = encrypt_text(text);
  require(sealed.has_value(), "a UTF-8 text cannot be encrypted");
  auto opened = decrypt_text(*sealed);
  require(opened.has_value() && *opened == text, "an encrypted text does not decrypt back");
  if (size > 0) {
    std::string tampered = *sealed;
    const std::size_t at = data[0] % tampered.size();
    tampered[at] = static_cast<char>(tampered[at] ^ (data[size - 1] | 1));
    auto refused = decrypt_text(tampered);
    require(!refused.has_value() || *refused == tampered, "a changed byte of an encrypted text is not refused");
  }
  return 0;
}

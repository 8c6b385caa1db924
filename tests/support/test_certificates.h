// A certificate authority made for one test, and a server certificate it
// signed for 127.0.0.1 and localhost. Keys are P-256, certificates valid
// from an hour ago for a day. Nothing is written to disk.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace quorvel::testing {

// Deleter that lets X509Ptr release its certificate with X509_free when the pointer goes out of
// scope.
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
// Deleter that lets PkeyPtr free its key with EVP_PKEY_free.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Only the authority's certificate leaves as PEM text. Its key stays local to
// make_test_certificates, so nothing more can be signed with it once that call returns.
struct TestCertificates {
  std::string ca_pem;  // what a client trusts
  X509Ptr server_cert;
  PkeyPtr server_key;
};

namespace detail {

// Turns a failed OpenSSL step into an exception whose message names that step, for example "test
// certificate: PEM".
inline void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The context names the issuer so that an authority key identifier can be taken from the issuer's
// subject key identifier. Index -1 appends the extension after any already present.
inline void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Version value 2 is X.509 v3, and the validity runs from 3600 s before now to 86400 s after it.
// Only the subject CN is set here, so callers set the issuer and sign.
inline X509Ptr new_certificate(EVP_PKEY* key, const char* common_name, long serial) {
  X509Ptr cert(X509_new());
  require(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

// BIO_get_mem_data points into the memory BIO's buffer, which is not NUL-terminated, so the size
// bounds the copy made before the BIO is freed.
inline std::string pem_of(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  require(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace detail

inline TestCertificates make_test_certificates(const char* authority_name = "Quorvel Test Authority") {
  using namespace detail;
  PkeyPtr ca_key(EVP_EC_gen("P-256"));
  PkeyPtr server_key(EVP_EC_gen("P-256"));
  require(ca_key && server_key, "key generation");

  X509Ptr ca = new_certificate(ca_key.get(), authority_name, 1);
  // Issuer equals subject and the certificate is signed with its own key, which makes the
  // authority self-signed.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must be present before the server's keyid:always authority key identifier is added, since that
  // value is read from it.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signing comes after every extension, because any later change would no longer match the
  // signature.
  require(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign authority");

  X509Ptr server = new_certificate(server_key.get(), "127.0.0.1", 2);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  // Both the address and localhost are named here, while the CN gives only the address.
  add_extension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  require(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

  return TestCertificates{pem_of(ca.get()), std::move(server), std::move(server_key)};
}

}  // namespace quorvel::testing

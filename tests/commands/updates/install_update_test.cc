/*
 * Drives install_update end to end against a local HTTPS server that uses test certificates. The
 * command fetches an update manifest, checks the package entry's signature against the configured
 * public key, downloads the package, and checks it against the signed size and digest. It then
 * runs the package and asks the host to exit. InstallUpdateTest builds a fresh key, server and
 * work folder for each test; publish and serve_package set the routes, and install calls
 * start_install_update with a RecordingHost that holds the spawned task until the test runs it.
 * Each test then reads the reply, exit codes, server request log, marker file and work folder.
 */
#include "commands/updates/install_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "backend/backend_env.h"
#include "backend/fake_backend.h"
#include "base/base64.h"
#include "base/digest.h"
#include "commands/invoke_command.h"
#include "support/https_server.h"
#include "support/scoped_env.h"
#include "support/test_certificates.h"
#include "updates/package_signature.h"
#include "updates/signing_key.h"
#include "updates/update_manifest.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::BackendEnv;
using testing::HttpsRoute;
using testing::HttpsServer;
using testing::TempDir;

// The command arguments are the running version, platform and channel, which become the query of
// the manifest request.
constexpr const char* kPayload = R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable"}})";
// This prefix starts the errors raised once the manifest has named a package to install.
constexpr const char* kInstallFailed = "Failed to download and install update: ";
// This is the answer when the manifest offers nothing newer for this platform.
constexpr const char* kNothingToInstall = "No installable update is currently available.";

// Records what a command asks of its shell; spawned tasks wait until the
// test runs them.
class RecordingHost : public ShellHost {
 public:
  // Keeps the task instead of running it, so install() can assert that nothing was answered before
  // the task runs.
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  // Only records the code; the test process keeps running.
  void request_exit(int code) override { exit_codes.push_back(code); }
  // Runs the spawned tasks once each and lets them go, as a shell does: a
  // task holds its call, and the call this host, so a task kept here would
  // keep both alive for ever.
  void run_tasks() {
    std::vector<std::function<void()>> ready = std::move(tasks);
    // A moved-from vector is valid but unspecified, so clear() makes it empty for certain.
    tasks.clear();
    for (auto& task : ready) task();
  }

  std::vector<std::function<void()>> tasks;
  std::vector<int> exit_codes;
};

// Holds what one install call produced: the reply, if any was sent, and any exit codes the command
// requested.
struct Outcome {
  std::optional<Reply> answer;
  std::vector<int> exit_codes;
};

std::string sha256_of(const std::string& bytes) { return sha256_hex(bytes); }

// Gives the public key text for a secret key, in the form that UpdaterConfig takes as its pubkey.
std::string key_text(const UpdateSecretKey& key) { return write_update_public_key(public_key_of(key).value()); }

class InstallUpdateTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so work_ exists before marker_ is built from it, and
  // server_ exists before env_ is given its url.
  InstallUpdateTest()
      : certificates_(testing::make_test_certificates()),
        server_(certificates_),
        env_(server_.url()),
        key_(generate_update_key().value()),
        marker_(work_.path() / "installed.txt") {
    // The config trusts only key_ and reports version 0.2.1 on linux. The transport trusts only
    // the test CA and is given the work folder, which leftovers() expects to be empty after each
    // refusal.
    setup_.config = UpdaterConfig{{}, key_text(key_), "0.2.1", "linux"};
    setup_.transport = UpdaterTransport{certificates_.ca_pem, work_.path()};
  }

  // A package that leaves a marker file when it runs.
  std::string package() const { return "#!/bin/sh\necho installed > '" + marker_.string() + "'\n"; }

  // Serves `bytes` at /packages/<name> and returns the manifest entry's
  // signature for it, as the publisher would have signed it.
  std::string signature_for(const std::string& bytes, const std::string& version, const UpdateSecretKey& key,
                            const std::string& platform = "linux") const {
    // The statement binds the version, platform, byte count and SHA-256 hex digest, so a mismatch
    // in any of them, or in the key, refuses the package.
    PackageStatement statement{version, platform, bytes.size(), sha256_of(bytes)};
    return write_package_signature(sign_statement(key, statement).value());
  }

  // Points the manifest's only package entry, for linux, at package_path on this server.
  void publish(const std::string& version, const std::string& signature, const std::string& package_path) {
    UpdateManifest manifest{
        version, "Faster imports", "2026-05-01T12:00:00Z", {{"linux", {server_.url() + package_path, signature}}}};
    server_.route("/update-manifest", HttpsRoute{200, "OK", write_update_manifest(manifest)});
  }

  void serve_package(const std::string& path, const std::string& bytes) {
    server_.route(path, HttpsRoute{200, "OK", bytes});
  }

  // Calls the command as the shell would and runs its task.
  Outcome install(const std::string& payload_json = kPayload) {
    // A new host per call keeps one install's tasks and exit codes from reaching the next.
    auto host = std::make_shared<RecordingHost>();
    Outcome outcome;
    // The responder writes into a local of this frame, so the task must run before install
    // returns, as it does below.
    CommandCall call{"install_update",
                     CommandPayload(parse_json(payload_json).value()),
                     Responder([&outcome](Reply reply) { outcome.answer = std::move(reply); }),
                     host,
                     {}};
    start_install_update(std::move(call), setup_);
    // The handler only spawned the task.
    EXPECT_EQ(host->tasks.size(), 1u);
    EXPECT_FALSE(outcome.answer.has_value());
    // The task runs on the calling thread, so the reply has been sent, or not, by the time outcome
    // is read.
    host->run_tasks();
    outcome.exit_codes = host->exit_codes;
    return outcome;
  }

  // Polls every 20 ms until `limit`, then checks once more. The package writes the marker outside
  // the test's control, some time after the exit request.
  bool marker_appears(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (std::filesystem::exists(marker_)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return std::filesystem::exists(marker_);
  }

  // What is left in the work folder besides the marker.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_.path())) {
      if (entry.path() != marker_) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // A refusal sends an error, requests no exit, leaves nothing in the work folder and never runs
  // the package. The 300 ms wait gives a package that did start time to write its marker.
  void expect_refused(const Outcome& outcome, const std::string& message) {
    ASSERT_TRUE(outcome.answer.has_value());
    ASSERT_FALSE(*outcome.answer);
    EXPECT_EQ(outcome.answer->error(), message);
    EXPECT_TRUE(outcome.exit_codes.empty());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(marker_appears(300ms));
  }

  // Declared first, so the folder is destroyed last and outlives everything that writes into it.
  TempDir work_;
  testing::TestCertificates certificates_;
  HttpsServer server_;
  BackendEnv env_;
  UpdateSecretKey key_;
  std::filesystem::path marker_;
  InstallUpdateSetup setup_;
};

// Also checks the two requests. The manifest query carries the payload's triple, each request asks
// for its own Accept type, and neither sends Authorization or Content-Type.
TEST_F(InstallUpdateTest, StartsAVerifiedPackageAndEndsTheProgram) {
  const std::string bytes = package();
  publish("0.3.0", signature_for(bytes, "0.3.0", key_), "/packages/quorvel-0.3.0.run");
  serve_package("/packages/quorvel-0.3.0.run", bytes);

  Outcome outcome = install();
  // A successful install sends no reply. If one came, the streamed text shows its error.
  EXPECT_FALSE(outcome.answer.has_value()) << (outcome.answer && !*outcome.answer ? outcome.answer->error() : "");
  EXPECT_EQ(outcome.exit_codes, std::vector<int>{0});
  ASSERT_TRUE(marker_appears(5s));
  EXPECT_EQ(testing::read_whole_file(marker_), "installed\n");
  EXPECT_TRUE(leftovers().empty());

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/update-manifest?currentVersion=0.2.1&platform=linux&channel=stable");
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(requests[1].target, "/packages/quorvel-0.3.0.run");
  EXPECT_EQ(requests[1].header_values("Accept"), std::vector<std::string>{"application/octet-stream"});
  for (const auto& request : requests) {
    EXPECT_TRUE(request.header_values("Authorization").empty());
    EXPECT_TRUE(request.header_values("Content-Type").empty());
  }
}

// Each case breaks the bytes or one part of the signed statement. The message must start with
// kInstallFailed followed by the named reason.
TEST_F(InstallUpdateTest, RefusesAPackageThatDoesNotMatchItsSignature) {
  const UpdateSecretKey other_key = generate_update_key().value();
  const std::string bytes = package();
  std::string changed = bytes;
  // Flips one bit of the middle byte, which keeps the size the same so that only the digest
  // differs.
  changed[changed.size() / 2] ^= 0x01;
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string signature;
    std::string served;
    std::string description_start;
  };
  const Case cases[] = {
      {"one byte changed", "0.3.0", signature_for(bytes, "0.3.0", key_), changed,
       "the downloaded package does not match its signature"},
      {"signed by another key", "0.3.0", signature_for(bytes, "0.3.0", other_key), bytes,
       "the package was signed with key " + key_id_text(other_key.id) + ", but this program trusts only key " +
           key_id_text(key_.id)},
      {"older release replayed", "0.3.0", signature_for(bytes, "0.2.0", key_), bytes,
       "the package is signed as version 0.2.0 but the update is version 0.3.0"},
      {"package of another platform", "0.3.0", signature_for(bytes, "0.3.0", key_, "windows"), bytes,
       "the package is signed for platform windows but this program runs on linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.manifest_version, c.signature, "/packages/update.run");
    serve_package("/packages/update.run", c.served);
    Outcome outcome = install();
    ASSERT_TRUE(outcome.answer && !*outcome.answer);
    // rfind(text, 0) == 0 is true only when the message starts with text, which allows a longer
    // tail.
    EXPECT_EQ(outcome.answer->error().rfind(kInstallFailed + c.description_start, 0), 0u) << outcome.answer->error();
    // Passing the actual message makes this call check only the side effects.
    expect_refused(outcome, outcome.answer->error());
  }
}

// A signature whose key id claims the trusted key but was made by another key still fails
// verification. The single logged request shows that this happens before any download.
TEST_F(InstallUpdateTest, ASignatureMadeUnderTheTrustedKeyIdByAnotherKeyIsRefused) {
  UpdateSecretKey impostor = generate_update_key().value();
  impostor.id = key_.id;  // claims to be the trusted key
  const std::string bytes = package();
  publish("0.3.0", signature_for(bytes, "0.3.0", impostor), "/packages/update.run");
  serve_package("/packages/update.run", bytes);
  expect_refused(install(),
                 std::string(kInstallFailed) + "the package signature does not verify against the update key");
  // Refused before the download.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(InstallUpdateTest, AMissingPackageReportsItsStatus) {
  const std::string bytes = package();
  publish("0.3.0", signature_for(bytes, "0.3.0", key_), "/packages/missing.run");
  // No route serves /packages/missing.run, so the download gets 404 Not Found.
  expect_refused(install(), std::string(kInstallFailed) + "Download request failed with status: 404 Not Found");
}

TEST_F(InstallUpdateTest, APackageLargerThanItsSignedSizeIsCutOff) {
  const std::string bytes = package();
  publish("0.3.0", signature_for(bytes, "0.3.0", key_), "/packages/update.run");
  // Serves 100,000 bytes past the signed size, and the error names the signed size as the cap.
  serve_package("/packages/update.run", bytes + std::string(100'000, 'x'));
  expect_refused(install(), std::string(kInstallFailed) + "the response is larger than " +
                                std::to_string(bytes.size()) + " bytes");
}

// None of these manifests offers a release newer than 0.2.1 for linux, so the placeholder URL and
// the signature "s" need not be valid. A pre-release of 0.2.1 counts as not newer.
TEST_F(InstallUpdateTest, NothingIsInstallableWhenTheManifestOffersNoNewerReleaseForThisPlatform) {
  const std::string bytes = package();
  struct Case {
    const char* name;
    std::optional<UpdateManifest> manifest;  // nullopt: 204 No Content
  };
  const Case cases[] = {
      {"same version", UpdateManifest{"0.2.1", {}, {}, {{"linux", {"https://x.test/p", "s"}}}}},
      {"older version", UpdateManifest{"0.2.0", {}, {}, {{"linux", {"https://x.test/p", "s"}}}}},
      {"pre-release of the running version",
       UpdateManifest{"0.2.1-rc.1", {}, {}, {{"linux", {"https://x.test/p", "s"}}}}},
      {"no package for this platform", UpdateManifest{"0.3.0", {}, {}, {{"windows", {"https://x.test/p", "s"}}}}},
      {"no content", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 204 with an empty body stands for a server that has no update to offer.
    server_.route("/update-manifest", c.manifest ? HttpsRoute{200, "OK", write_update_manifest(*c.manifest)}
                                                 : HttpsRoute{204, "No Content", ""});
    expect_refused(install(), kNothingToInstall);
  }
}

// Every failure to fetch or read the manifest gets the check prefix. "not JSON" matches only the
// start because the parser's text follows it, and a repeated key is refused rather than one value
// winning.
TEST_F(InstallUpdateTest, AManifestThatCannotBeFetchedOrReadFailsTheCheck) {
  struct Case {
    const char* name;
    HttpsRoute manifest;
    std::string description;
  };
  const Case cases[] = {
      {"server error", HttpsRoute{500, "Internal Server Error", "boom"},
       "the update manifest request failed with status: 500 Internal Server Error"},
      {"not JSON", HttpsRoute{200, "OK", "<html>"}, "the update manifest is not valid: "},
      {"no packages", HttpsRoute{200, "OK", R"({"version":"0.3.0"})"},
       "the update manifest is not valid: missing field `packages`"},
      {"bad version", HttpsRoute{200, "OK", R"({"version":"latest","packages":{}})"},
       "the update manifest is not valid: `latest` is not a valid release version"},
      {"key given twice", HttpsRoute{200, "OK", R"({"version":"0.3.0","version":"9.0.0","packages":{}})"},
       "the update manifest is not valid: duplicate field `version`"},
      {"too big", HttpsRoute{200, "OK", std::string(2 << 20, ' ')}, "the response is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/update-manifest", c.manifest);
    Outcome outcome = install();
    ASSERT_TRUE(outcome.answer && !*outcome.answer);
    EXPECT_EQ(outcome.answer->error().rfind("Failed to check installable update: " + c.description, 0), 0u)
        << outcome.answer->error();
    EXPECT_TRUE(outcome.exit_codes.empty());
  }
}

// The trusted CA did not sign the server's certificate, so the handshake fails and no request is
// logged.
TEST_F(InstallUpdateTest, AServerOutsideTheTrustedAuthoritiesIsNotTalkedTo) {
  setup_.transport.trusted_ca_pem = testing::make_test_certificates("Another Authority").ca_pem;
  Outcome outcome = install();
  ASSERT_TRUE(outcome.answer && !*outcome.answer);
  EXPECT_EQ(outcome.answer->error().rfind("Failed to check installable update: SSL certificate problem", 0), 0u)
      << outcome.answer->error();
  EXPECT_TRUE(server_.requests().empty());
}

// The query values are percent-encoded but otherwise passed as given: &, = and # in the version
// are escaped, letter case is kept, and the extra slashes after the base URL do not reach the
// path.
TEST_F(InstallUpdateTest, TheManifestEndpointCarriesTheTripleAsSent) {
  server_.route("/update-manifest", HttpsRoute{204, "No Content", ""});
  testing::ScopedEnv base("APP_BACKEND_BASE_URL", server_.url() + "///");
  Outcome outcome = install(R"({"payload":{"version":"0.2.1&x=1#y","platform":"Windows","channel":"BETA"}})");
  ASSERT_TRUE(outcome.answer && !*outcome.answer);
  EXPECT_EQ(outcome.answer->error(), kNothingToInstall);
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/update-manifest?currentVersion=0.2.1%26x%3D1%23y&platform=Windows&channel=BETA");
}

// Argument and payload checks fail before any network access. A 33-character version is over its
// limit, and plan9 is not an allowed platform.
TEST_F(InstallUpdateTest, RefusesBeforeAnyNetworkAccess) {
  struct Case {
    const char* payload;
    std::string message;
  };
  const Case cases[] = {
      {R"({})",
       "invalid args `payload` for command `install_update`: command install_update missing required key payload"},
      {R"({"payload":{"version":"0.2.1","platform":"linux"}})",
       "invalid args `payload` for command `install_update`: missing field `channel`"},
      {R"({"payload":{"version":"012345678901234567890123456789012","platform":"linux","channel":"stable"}})",
       "App version exceeds the allowed size limit"},
      {R"({"payload":{"version":"0.2.1","platform":"plan9","channel":"stable"}})",
       "Platform must be one of windows, macos, or linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Outcome outcome = install(c.payload);
    ASSERT_TRUE(outcome.answer && !*outcome.answer);
    EXPECT_EQ(outcome.answer->error(), c.message);
  }
  EXPECT_TRUE(server_.requests().empty());
}

// An empty base leaves a path with no scheme, a space makes the host unparseable, and http is
// refused when the endpoints are configured.
TEST_F(InstallUpdateTest, TheBaseUrlMustBeAnAbsoluteHttpsUrl) {
  const int port = testing::closed_loopback_port();
  struct Case {
    std::string base;
    std::string message;
  };
  const Case cases[] = {
      {"",
       "Failed to parse updater manifest URL: `/update-manifest?currentVersion=0.2.1&platform=linux&channel=stable` "
       "is not an absolute URL: it has no scheme"},
      {"https://bad host",
       "Failed to parse updater manifest URL: `https://bad host/update-manifest?currentVersion=0.2.1"
       "&platform=linux&channel=stable` is not an absolute URL: Bad hostname"},
      {"http://127.0.0.1:" + std::to_string(port),
       "Failed to configure updater endpoints: the update endpoint `http://127.0.0.1:" + std::to_string(port) +
           "/update-manifest?currentVersion=0.2.1&platform=linux&channel=stable` does not use https"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    testing::ScopedEnv base("APP_BACKEND_BASE_URL", c.base);
    Outcome outcome = install();
    ASSERT_TRUE(outcome.answer && !*outcome.answer);
    EXPECT_EQ(outcome.answer->error(), c.message);
  }
}

// check_for_updates accepts an http backend, but install_update refuses the same base before
// sending anything, as the unchanged request count shows.
TEST_F(InstallUpdateTest, AnHttpBaseUrlServesTheUpdateCheckButNotTheInstallation) {
  testing::FakeBackend backend;
  backend.reply(200, R"({"updateAvailable":true,"latestVersion":"0.3.0","mandatory":false})");
  testing::ScopedEnv base("APP_BACKEND_BASE_URL", backend.url());

  auto checked = testing::invoke_command("check_for_updates", kPayload);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(backend.request_count(), 1u);

  Outcome outcome = install();
  ASSERT_TRUE(outcome.answer && !*outcome.answer);
  EXPECT_EQ(outcome.answer->error(), "Failed to configure updater endpoints: the update endpoint `" + backend.url() +
                                         "/update-manifest?currentVersion=0.2.1&platform=linux&channel=stable` "
                                         "does not use https");
  EXPECT_EQ(backend.request_count(), 1u);
}

// The manifest is fetched over https but names an http package, and the download is refused
// because of its scheme.
TEST_F(InstallUpdateTest, APackageOutsideHttpsIsNotFetched) {
  const std::string bytes = package();
  UpdateManifest manifest{
      "0.3.0", {}, {}, {{"linux", {"http://127.0.0.1:1/update.run", signature_for(bytes, "0.3.0", key_)}}}};
  server_.route("/update-manifest", HttpsRoute{200, "OK", write_update_manifest(manifest)});
  expect_refused(install(), std::string(kInstallFailed) +
                                "refusing to fetch `http://127.0.0.1:1/update.run`: only https is allowed");
}

// Key problems stop the updater from being built before any request: no key, text that is not a
// two-line key, and a secret key given where a public one is expected.
TEST_F(InstallUpdateTest, AMissingOrUnreadableKeyFailsTheBuild) {
  struct Case {
    std::string pubkey;
    std::string message;
  };
  const Case cases[] = {
      {"", "Failed to build updater: no update public key is configured"},
      {"c2VjcmV0", "Failed to build updater: invalid update public key: the public key is not a two-line key text"},
      {write_update_secret_key(key_),
       "Failed to build updater: invalid update public key: the public key is not marked as a public key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    setup_.config.pubkey = c.pubkey;
    Outcome outcome = install();
    ASSERT_TRUE(outcome.answer && !*outcome.answer);
    EXPECT_EQ(outcome.answer->error(), c.message);
  }
  EXPECT_TRUE(server_.requests().empty());
}

// A package served after a 1,500 ms delay keeps the first install busy. Once the server has seen
// its download, a second install is refused while the first goes on to exit with 0.
TEST_F(InstallUpdateTest, OnlyOneInstallationRunsAtATime) {
  const std::string bytes = package();
  publish("0.3.0", signature_for(bytes, "0.3.0", key_), "/packages/slow.run");
  server_.route("/packages/slow.run", HttpsRoute{200, "OK", bytes, 1500ms});

  Outcome first;
  // The first install runs on its own thread so that this thread can start the second one while
  // the first waits on the download.
  std::thread runner([&] { first = install(); });
  ASSERT_TRUE(server_.wait_for_request("/packages/slow.run", 5s));
  Outcome second = install();
  runner.join();

  ASSERT_TRUE(second.answer && !*second.answer);
  EXPECT_EQ(second.answer->error(), std::string(kInstallFailed) + "another update is already being installed");
  EXPECT_FALSE(first.answer.has_value());
  EXPECT_EQ(first.exit_codes, std::vector<int>{0});
  EXPECT_TRUE(marker_appears(5s));
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Through dispatch_command, install_update only spawns a task. Even argument errors, including a
// bytes payload where a value is expected, are answered from that task, exactly once, and no exit
// is requested.
TEST(InstallUpdateCommandTest, TheDispatcherOnlySpawnsItAndTheTaskAnswers) {
  // An empty base URL makes the valid payload fail at URL parsing, before any network access.
  testing::BackendEnv env("");
  struct Case {
    CommandPayload payload;
    std::string message;
  };
  const Case cases[] = {
      {CommandPayload(Json::object()),
       "invalid args `payload` for command `install_update`: command install_update missing required key payload"},
      {CommandPayload(RawPayload{"bytes"}),
       "invalid args `payload` for command `install_update`: command install_update expected a value for key payload "
       "but the IPC call used a bytes payload"},
      {CommandPayload(parse_json(kPayload).value()),
       "Failed to parse updater manifest URL: `/update-manifest?currentVersion=0.2.1&platform=linux&channel=stable` "
       "is not an absolute URL: it has no scheme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto host = std::make_shared<RecordingHost>();
    std::vector<Reply> answers;
    CommandCall call{
        "install_update", c.payload, Responder([&answers](Reply reply) { answers.push_back(reply); }), host, {}};
    ASSERT_TRUE(dispatch_command(std::move(call)));
    ASSERT_EQ(host->tasks.size(), 1u);
    EXPECT_TRUE(answers.empty());
    host->run_tasks();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0]);
    EXPECT_EQ(answers[0].error(), c.message);
    EXPECT_TRUE(host->exit_codes.empty());
  }
}

}  // namespace
}  // namespace quorvel

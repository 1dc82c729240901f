// Update manifest over HTTPS (libcurl), versions, dates, download and replacement of the program.
#include "update/updater.hpp"

#include <curl/curl.h>
#include <zlib.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>

#include "json/json.hpp"
#include "platform/atomic_file.hpp"
#include "update/minisign.hpp"

namespace tembrin {
namespace {

// Finds out whether a newer release exists, then fetches, verifies and installs it.
// check_for_update fetches the manifest and hands its text to read_update_manifest, which gives an
// UpdateInfo only for a version above the current one. The caller passes that UpdateInfo to
// download_update, then passes the same UpdateInfo and the downloaded bytes to install_update,
// which checks the signature before unpacking. Manifest and archive go through the same fetch and
// are held whole in memory, and kMaxUpdateBytes bounds both the transfer and the unpacked program.
struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

// Accepts "0" but refuses "01", as semantic versions forbid leading zeros. from_chars reports a
// value beyond 64 bits through `ec`, and the pointer check refuses leftovers as in "1x".
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<SemVer> parse_semver(std::string_view s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  // Build metadata goes first because it may itself hold a dash: "1.2.0+a-b" has no pre-release
  // part. It therefore never counts in a comparison, and "1.2.0+5" equals "1.2.0".
  if (auto plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);
  SemVer v;
  std::string_view core = s;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    core = s.substr(0, dash);
    std::string_view pre = s.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    while (true) {
      auto dot = pre.find('.');
      auto part = pre.substr(0, dot);
      // An empty identifier makes the whole version unreadable, as in "1.0.0-a..b" or "1.0.0-rc.".
      if (part.empty()) return std::nullopt;
      v.pre.emplace_back(part);
      if (dot == std::string_view::npos) break;
      pre.remove_prefix(dot + 1);
    }
  }
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    if (!parse_number(core.substr(0, dot), *fields[i])) return std::nullopt;
    core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
  }
  return v;
}

bool all_digits(const std::string& s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !s.empty();
}

int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // An empty list means a finished release, which ranks above its own pre-releases: "1.0.0" is
  // newer than "1.0.0-rc.1".
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = all_digits(a[i]), nb = all_digits(b[i]);
    int c;
    if (na && nb) {
      // The longer run of digits counts as the larger number, so "9" ranks below "10" without a
      // conversion that could overflow.
      c = a[i].size() != b[i].size() ? (a[i].size() < b[i].size() ? -1 : 1) : a[i].compare(b[i]);
    } else if (na != nb) {
      // A numeric identifier ranks below one with letters: "1.0.0-1" comes before "1.0.0-alpha".
      c = na ? -1 : 1;
    } else {
      c = a[i].compare(b[i]);
    }
    // string::compare may return any positive or negative number, while callers are promised -1, 0
    // or 1.
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // With all shared identifiers equal, the shorter list ranks lower: "rc" comes before "rc.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool read_digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  // Fails on a text that is too short, so callers can chain fixed positions without measuring
  // first.
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

class CurlHandle {
 public:
  CurlHandle() {
    static std::once_flag once;
    // libcurl's process-wide setup must come before the first easy handle, and call_once keeps it
    // to a single run even when several threads create handles.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle_ = curl_easy_init();
  }
  ~CurlHandle() {
    if (handle_) curl_easy_cleanup(handle_);
  }
  // A copy would clean up the same handle twice.
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

bool url_allowed(const std::string& url, const UpdaterSettings& settings) {
  // rfind with position 0 tests the prefix alone, and the match is case-sensitive. This covers the
  // starting URL; redirects are held to the same schemes by the curl options in fetch.
  if (url.rfind("https://", 0) == 0) return true;
  return settings.allow_plain_http && url.rfind("http://", 0) == 0;
}

struct Transfer {
  std::vector<std::uint8_t> body;
  const ProgressFn* progress = nullptr;
  CURL* curl = nullptr;
  bool too_big = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Checked before the bytes are stored, so the cap holds even when the server announces no
  // length.
  if (t->body.size() + n > kMaxUpdateBytes) {
    t->too_big = true;
    // Taking fewer bytes than offered makes libcurl abort the transfer; `too_big` tells fetch the
    // real reason.
    return 0;
  }
  t->body.insert(t->body.end(), data, data + n);
  if (t->progress && *t->progress) {
    // libcurl reports -1 for an unknown length, which reaches the progress callback as no total.
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> total;
    if (length >= 0) total = static_cast<std::uint64_t>(length);
    (*t->progress)(n, total);
  }
  return n;
}

Result<std::vector<std::uint8_t>> fetch(const std::string& url, const UpdaterSettings& settings,
                                        const ProgressFn* progress, const char* what) {
  if (!url_allowed(url, settings)) {
    return make_error(std::string(what) + " : adresse refusée (HTTPS exigé) : " + url);
  }
  CurlHandle curl;
  if (!curl.get()) return make_error(std::string(what) + " : client HTTP indisponible.");
  Transfer t;
  t.progress = progress;
  t.curl = curl.get();
  // Starts empty so that, when libcurl leaves no detailed text, the message falls back to
  // curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR,
                   settings.allow_plain_http ? "https,http" : "https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR,
                   settings.allow_plain_http ? "https,http" : "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its time-outs, which do not mix with a multi-threaded
  // program.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  // There is no limit on the total time: a transfer is dropped only after 30 s below 1 byte per
  // second, so a long download over a slow link can still finish.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxUpdateBytes));
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Tembrin DMX updater");
  if (settings.ca_file) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, settings.ca_file->c_str());
  const CURLcode code = curl_easy_perform(curl.get());
  // Must come before the general error test, since an abort from on_data would otherwise show up
  // as a plain write error.
  if (t.too_big || code == CURLE_FILESIZE_EXCEEDED) {
    return make_error(std::string(what) + " : fichier trop grand.");
  }
  if (code != CURLE_OK) {
    return make_error(std::string(what) + " : " +
                      (error[0] ? std::string(error) : std::string(curl_easy_strerror(code))));
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // libcurl counts a 404 as a successful transfer, so without this test an error page would be
  // taken for the manifest or the archive.
  if (status != 200) {
    return make_error(std::string(what) + " : réponse HTTP " + std::to_string(status));
  }
  return std::move(t.body);
}

Result<std::vector<std::uint8_t>> gunzip(const std::vector<std::uint8_t>& archive) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so the checksum and
  // length in the trailer are verified too.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return make_error("Archive illisible.");
  z.next_in = const_cast<Bytef*>(archive.data());
  z.avail_in = static_cast<uInt>(archive.size());
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // A truncated archive ends here: once the input runs out, inflate makes no progress and
    // returns Z_BUF_ERROR instead of looping forever.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    // A small archive can unpack to a huge size, so the output is bounded on its own. Any code
    // other than Z_STREAM_END leads to the error below, after inflateEnd has freed the state.
    if (out.size() > kMaxUpdateBytes) {
      rc = Z_MEM_ERROR;
      break;
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return make_error("Archive de mise à jour abîmée.");
  return out;
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_semver(a), vb = parse_semver(b);
  if (!va || !vb) return std::nullopt;
  const std::uint64_t ka[3] = {va->major, va->minor, va->patch};
  const std::uint64_t kb[3] = {vb->major, vb->minor, vb->patch};
  for (int i = 0; i < 3; ++i) {
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  }
  return compare_pre(va->pre, vb->pre);
}

std::optional<std::string> update_date_text(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The length test stands before the first direct index, so the order of these conditions
  // matters: 19 characters cover everything up to the seconds.
  if (!read_digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !read_digits(s, 5, 2, month) ||
      s[7] != '-' || !read_digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !read_digits(s, 11, 2, hour) || s[13] != ':' || !read_digits(s, 14, 2, minute) ||
      s[16] != ':' || !read_digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // Second 60 is allowed for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  std::string fraction;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) fraction += s[pos++];
    if (fraction.empty() || fraction.size() > 9) return std::nullopt;
  }
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  // Trailing zeros are gone but one digit always remains: ".250" gives "25", while ".000" and a
  // missing fraction both give "0".
  if (fraction.empty()) fraction = "0";
  std::string offset;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
    offset = "+00:00:00";
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    // The exact length comes first: it refuses trailing text and keeps the fixed positions of
    // "+hh:mm" in range.
    if (s.size() != pos + 6 || !read_digits(s, pos + 1, 2, oh) || s[pos + 3] != ':' ||
        !read_digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = std::string(1, s[pos]) + two(oh) + ":" + two(om) + ":00";
  } else {
    return std::nullopt;
  }
  // The hour alone goes unpadded among the time fields: "2025-03-01T09:30:00.250Z" becomes
  // "2025-03-01 9:30:00.25 +00:00:00".
  return std::to_string(year) + "-" + two(month) + "-" + two(day) + " " + std::to_string(hour) +
         ":" + two(minute) + ":" + two(second) + "." + fraction + " " + offset;
}

Result<std::optional<UpdateInfo>> read_update_manifest(std::string_view text,
                                                       const UpdaterSettings& settings) {
  auto doc = parse_json(text, kArgsParse);
  if (!doc || !doc->is_object()) return make_error("Manifeste de mise à jour illisible.");
  const Json& m = *doc;
  auto version = m.find("version");
  if (version == m.end() || !version->is_string()) {
    return make_error("Manifeste de mise à jour illisible : version absente.");
  }
  const std::string v = version->get<std::string>();
  auto order = compare_versions(v, settings.current_version);
  if (!order) return make_error("Version de mise à jour illisible : " + v);
  // Returns before the platforms are read, so a manifest that is not newer means "no update" even
  // if it lacks this platform.
  if (*order <= 0) return std::optional<UpdateInfo>{};

  UpdateInfo info;
  info.version = v;
  info.current = settings.current_version;
  if (auto n = m.find("notes"); n != m.end() && n->is_string()) info.notes = n->get<std::string>();
  if (auto d = m.find("pub_date"); d != m.end() && d->is_string()) {
    // An unreadable date only leaves the field empty; it does not reject the update.
    info.date = update_date_text(d->get<std::string>());
  }
  auto platforms = m.find("platforms");
  if (platforms == m.end() || !platforms->is_object()) {
    return make_error("Manifeste de mise à jour illisible : plateformes absentes.");
  }
  auto entry = platforms->find(settings.platform);
  if (entry == platforms->end() || !entry->is_object()) {
    return make_error("Aucune mise à jour pour cette plateforme (" + settings.platform + ").");
  }
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || signature == entry->end() ||
      !signature->is_string()) {
    return make_error("Manifeste de mise à jour illisible : adresse ou signature absente.");
  }
  info.url = url->get<std::string>();
  info.signature = signature->get<std::string>();
  return std::optional<UpdateInfo>(std::move(info));
}

Result<std::optional<UpdateInfo>> check_for_update(const UpdaterSettings& settings) {
  auto body = fetch(settings.endpoint, settings, nullptr, "Vérification impossible");
  if (!body) return std::move(body).take_error();
  return read_update_manifest(
      std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), settings);
}

Result<std::vector<std::uint8_t>> download_update(const UpdaterSettings& settings,
                                                  const UpdateInfo& update, ProgressFn progress) {
  // The URL comes from the manifest, and fetch applies the same scheme rule to it as to the
  // endpoint. The bytes returned are still unverified; install_update does that.
  return fetch(update.url, settings, &progress, "Téléchargement impossible");
}

Status install_update(const UpdaterSettings& settings, const UpdateInfo& update,
                      const std::vector<std::uint8_t>& archive,
                      const std::filesystem::path& target) {
  // Nothing downloaded is unpacked before its signature holds.
  if (auto s = verify_minisign(archive, update.signature, settings.pubkey); !s) return s;
  auto program = gunzip(archive);
  if (!program) return std::move(program).take_error();
  const std::string bytes(program->begin(), program->end());
  // The program file at the target is executable at every instant, the replaced one included.
  if (auto failure = write_file_atomically(target, bytes, {.permissions = 0755})) {
    return make_error("Installation impossible : " + failure->text);
  }
  return {};
}

}  // namespace tembrin

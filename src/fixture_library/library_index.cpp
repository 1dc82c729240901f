// Reading "index.json" into rows, and keeping it while the file stays the same.
#include "fixture_library/library_index.hpp"

#include <sys/stat.h>

#include "fixture_library/library_search.hpp"
#include "platform/atomic_file.hpp"

namespace tembrin {
namespace {

// Turns "index.json" into rows and search tables, and reuses the result while the file's stamp is
// unchanged. A request stats the file, compares stamps, and reads and parses only when they
// differ. Parsing refuses a document without an "items" array, but skips bad items and gives
// defaults for bad columns. The cached index is replaced only after a parse has succeeded.
constexpr std::string_view kIndexUnreadablePrefix = "Index illisible : ";

// The pointer reaches into `item`, so it is valid only while that item lives unchanged. Null
// stands for a column past the end as well as for a value that is not a text.
const std::string* text_at(const Json& item, std::size_t column) {
  if (column >= item.size() || !item[column].is_string()) return nullptr;
  return &item[column].get_ref<const std::string&>();
}

std::string text_or_empty(const Json& item, std::size_t column) {
  const std::string* t = text_at(item, column);
  return t ? *t : std::string();
}

// Only JSON unsigned integers count: 1.0, -1, "1" and true take the default.
std::uint64_t unsigned_or_zero(const Json& item, std::size_t column) {
  if (column >= item.size() || !item[column].is_number_unsigned()) return 0;
  return item[column].get<std::uint64_t>();
}

}  // namespace

// Columns are read by position and short items are accepted: ["x"] gives a row with empty texts
// and a block length of 0, which load_profile refuses later.
std::optional<IndexRow> index_row_from_item(const Json& item) {
  if (!item.is_array() || item.empty()) return std::nullopt;
  const std::string* id = text_at(item, 0);
  if (!id || id->empty()) return std::nullopt;
  IndexRow row;
  row.id = *id;
  row.maker = text_or_empty(item, 1);
  row.model = text_or_empty(item, 2);
  row.kind = text_or_empty(item, 3);
  row.modes = text_or_empty(item, 4);
  row.block_offset = unsigned_or_zero(item, 5);
  row.block_length = unsigned_or_zero(item, 6);
  row.multi_part = unsigned_or_zero(item, 8) == 1;
  const std::string* extra = text_at(item, 7);
  // Column 7 has no field of its own in the row; it is only passed on for the search fields.
  fill_search_fields(row, extra ? std::string_view(*extra) : std::string_view());
  return row;
}

Result<LibraryIndex> parse_library_index(std::string_view text, const IndexStamp& stamp) {
  // A repeated key keeps its last value: nothing in the index is a record to refuse.
  auto doc = parse_json(text, kArgsParse);
  if (!doc) return make_error(std::string(kIndexUnreadablePrefix) + doc.error());
  if (!doc->is_object()) return make_error(std::string(kIndexWithoutItemsText));
  const auto items = doc->find("items");
  if (items == doc->end() || !items->is_array()) {
    return make_error(std::string(kIndexWithoutItemsText));
  }
  LibraryIndex index;
  index.modified = stamp;
  index.rows.reserve(items->size());
  for (const Json& item : *items) {
    if (auto row = index_row_from_item(item)) index.rows.push_back(std::move(*row));
  }
  if (const auto built = doc->find("built"); built != doc->end() && built->is_string()) {
    index.built = built->get<std::string>();
  }
  if (const auto sources = doc->find("sources"); sources != doc->end()) {
    // The move takes the value but leaves its key in the document, so the lookup of "compression"
    // below still works.
    index.sources = std::move(*sources);
  }
  if (const auto compression = doc->find("compression");
      compression != doc->end() && compression->is_string()) {
    index.deflate = compression->get_ref<const std::string&>() == "deflate-raw";
  }
  // Comes after the last row is added, since the tables hold positions of rows: adding, removing
  // or reordering rows afterwards would make them wrong.
  prepare_search(index);
  return index;
}

Result<std::shared_ptr<const LibraryIndex>> ensure_index(LibraryState& state) {
  const std::filesystem::path path = state.folder / "index.json";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return make_error(std::string(kLibraryMissingText));
  // The stamp is taken before the file is read. If the file changes in between, the index is
  // cached under the older stamp, and the next call sees the difference and reads again.
  const IndexStamp stamp{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                         static_cast<std::uint32_t>(info.st_mtim.tv_nsec),
                         static_cast<std::uint64_t>(info.st_size)};
  if (state.cached_index && state.cached_index->modified == stamp) return state.cached_index;
  std::string text;
  if (auto failure = read_whole_file(path, text)) {
    return make_error(std::string(kIndexUnreadablePrefix) + failure->text);
  }
  auto index = parse_library_index(text, stamp);
  if (!index) return std::move(index).take_error();
  // A new object takes the place of the old one, so a caller still holding the earlier index can
  // go on using it.
  state.cached_index = std::make_shared<const LibraryIndex>(std::move(index).value());
  return state.cached_index;
}

}  // namespace tembrin

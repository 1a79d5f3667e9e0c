// The library's public interface for JavaScript (embind): drawings as bytes handed in by the
// page or by Node, results handed back as plain objects. The JavaScript module (index.mjs) and
// the page's worker call these; nothing here knows a file system. Texts of reports and warnings
// are the command line's words, as it shows them (tagsift::ShownText: a control character, a mark
// that turns the text's direction or a byte that is not UTF-8 as \xHH).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tagsift/tagsift.h"

namespace {

using emscripten::val;

val StatusObject(const tagsift::Status& status) {
  val object = val::object();
  object.set("code", std::string(tagsift::Name(status.code)));
  object.set("severity", std::string(tagsift::Name(status.severity)));
  object.set("text", tagsift::ShownText(status.text));
  object.set("line", status.line);
  return object;
}

val StatusArray(const std::vector<tagsift::Status>& statuses) {
  val array = val::array();
  for (const tagsift::Status& status : statuses) array.call<void>("push", StatusObject(status));
  return array;
}

val ReportObject(const tagsift::DrawingReport& report) {
  val object = val::object();
  object.set("path", report.path);
  object.set("state", std::string(tagsift::Name(report.state)));
  object.set("reason", tagsift::ShownText(report.reason));
  object.set("text", tagsift::ShownText(report.text));
  object.set("lines", static_cast<double>(report.lines));
  return object;
}

val SummaryObject(const tagsift::Summary& summary) {
  val object = val::object();
  object.set("found", static_cast<double>(summary.found));
  object.set("done", static_cast<double>(summary.done));
  object.set("lines", static_cast<double>(summary.lines));
  object.set("countsInsertions", summary.countsInsertions);
  object.set("damaged", static_cast<double>(summary.damaged));
  object.set("unreadable", static_cast<double>(summary.unreadable));
  object.set("otherVersion", static_cast<double>(summary.otherVersion));
  object.set("notDrawing", static_cast<double>(summary.notDrawing));
  object.set("seconds", summary.seconds);
  return object;
}

/// A copy of `bytes` as a Uint8Array of JavaScript's heap.
val BytesObject(const std::string& bytes) {
  return val::global("Uint8Array")
      .new_(emscripten::typed_memory_view(bytes.size(),
                                          reinterpret_cast<const uint8_t*>(bytes.data())));
}

/// The drawings of `files` (an array of {name, bytes: Uint8Array}), copied into this heap.
struct Drawings {
  std::vector<std::string> bytes;
  std::vector<tagsift::Source> sources;
};

void TakeDrawings(const val& files, Drawings* drawings) {
  const unsigned count = files["length"].as<unsigned>();
  drawings->bytes.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    const val file = files[i];
    const val bytes = file["bytes"];
    std::string& copy = drawings->bytes[i];
    copy.resize(bytes["length"].as<size_t>());
    val(emscripten::typed_memory_view(copy.size(), reinterpret_cast<uint8_t*>(copy.data())))
        .call<void>("set", bytes);
  }
  for (unsigned i = 0; i < count; ++i) {
    drawings->sources.push_back(
        tagsift::Source::Bytes(files[i]["name"].as<std::string>(), drawings->bytes[i]));
  }
}

template <typename T>
T Option(const val& options, const char* name, T otherwise) {
  if (options.isUndefined() || options.isNull()) return otherwise;
  const val value = options[name];
  return value.isUndefined() || value.isNull() ? otherwise : value.as<T>();
}

tagsift::Settings SettingsOf(const val& options) {
  tagsift::Settings settings;
  settings.jobs = 1;  // no threads in the page's module
  settings.codepage = Option<std::string>(options, "codepage", "auto");
  settings.bak = Option<bool>(options, "bak", false);
  return settings;
}

tagsift::FormatOptions FormatOptionsOf(const val& options, const std::string& codepage) {
  tagsift::FormatOptions format;
  const std::string delimiter = Option<std::string>(options, "delimiter", ",");
  format.delimiter = delimiter.size() == 1 ? delimiter[0] : ',';
  format.bom = Option<bool>(options, "bom", true);
  format.header = Option<bool>(options, "header", true);
  format.escapeFormulas = Option<bool>(options, "escapeFormulas", false);
  format.codepage = codepage;
  return format;
}

/// Hands the reports and warnings to the caller's `onEvent` as they come, and keeps them.
class EventSink : public tagsift::Sink {
 public:
  explicit EventSink(val onEvent) : onEvent_(std::move(onEvent)) {}

  bool Found(uint64_t drawings) override {
    found_ = drawings;
    if (Listening()) {
      val event = val::object();
      event.set("type", std::string("found"));
      event.set("found", static_cast<double>(drawings));
      onEvent_(event);
    }
    return true;
  }
  bool Drawing(const tagsift::DrawingReport& report) override {
    ++done_;
    val object = ReportObject(report);
    if (report.state != tagsift::DrawingState::kRead) reports_.call<void>("push", object);
    if (Listening()) {
      val event = val::object();
      event.set("type", std::string("drawing"));
      event.set("done", static_cast<double>(done_));
      event.set("found", static_cast<double>(found_));
      event.set("report", object);
      onEvent_(event);
    }
    return true;
  }
  bool Warning(const tagsift::Status& warning) override {
    warnings_.call<void>("push", StatusObject(warning));
    return true;
  }

  /// Sets the reports, the warnings, the status and the summary on `result`.
  void Finish(val& result, const tagsift::Status& status, const tagsift::Summary& summary) {
    result.set("status", StatusObject(status));
    result.set("drawings", reports_);
    result.set("warnings", warnings_);
    result.set("summary", SummaryObject(summary));
    result.set("summaryText", tagsift::SummaryText(summary));
  }

 private:
  bool Listening() const { return onEvent_.typeOf().as<std::string>() == "function"; }

  val onEvent_;
  val reports_ = val::array();
  val warnings_ = val::array();
  uint64_t found_ = 0;
  uint64_t done_ = 0;
};

val ColumnsOf(const tagsift::Template& tmpl) {
  val columns = val::array();
  for (const tagsift::Column& column : tmpl.columns()) {
    val object = val::object();
    object.set("name", column.name);
    object.set("type", std::string(column.type == tagsift::ColumnType::kNumber ? "N" : "C"));
    object.set("width", column.width);
    object.set("precision", column.precision);
    object.set("attribute", column.attribute);
    object.set("line", column.line);
    columns.call<void>("push", object);
  }
  return columns;
}

/// {status, columns, warnings} of a template's text.
val ReadTemplate(std::string text) {
  tagsift::Template tmpl;
  const tagsift::Status status = tagsift::ReadTemplate(text, &tmpl);
  val result = val::object();
  result.set("status", StatusObject(status));
  result.set("columns", status.fatal() ? val::array() : ColumnsOf(tmpl));
  result.set("warnings", status.fatal() ? val::array() : StatusArray(tmpl.warnings()));
  return result;
}

/// Writes the lines through every formatter at once, each into its own bytes; one form alone
/// takes the lines as the library's threads write them.
class FormatsSink : public tagsift::Sink {
 public:
  FormatsSink(std::vector<tagsift::Formatter> formatters, tagsift::Sink* next)
      : formatters_(std::move(formatters)), outputs_(formatters_.size()), next_(next) {
    for (size_t i = 0; i < formatters_.size(); ++i) outputs_[i] = formatters_[i].Header();
  }

  bool Found(uint64_t drawings) override { return next_->Found(drawings); }
  bool Line(std::span<const tagsift::Cell> cells) override {
    for (size_t i = 0; i < formatters_.size(); ++i) formatters_[i].AppendLine(cells, &outputs_[i]);
    return true;
  }
  bool Lines(std::string_view bytes) override {
    outputs_.front().append(bytes);
    return true;
  }
  bool Drawing(const tagsift::DrawingReport& report) override { return next_->Drawing(report); }
  bool Warning(const tagsift::Status& warning) override { return next_->Warning(warning); }

  const std::vector<std::string>& outputs() const { return outputs_; }

 private:
  std::vector<tagsift::Formatter> formatters_;
  std::vector<std::string> outputs_;
  tagsift::Sink* next_;
};

/// Extracts the lines of `files` as `templateText` says, in each of `options.formats` (an array
/// of {format: "csv" | "jsonl", delimiter, bom, header, escapeFormulas}); {status, template,
/// outputs: [Uint8Array], drawings, warnings, summary, summaryText}. A template that gives no
/// line is a fatal status, and nothing is read.
val Extract(std::string templateText, val files, val options, val onEvent) {
  val result = val::object();
  tagsift::Template tmpl;
  const tagsift::Status read = tagsift::ReadTemplate(templateText, &tmpl);
  val templateObject = val::object();
  templateObject.set("status", StatusObject(read));
  templateObject.set("columns", read.fatal() ? val::array() : ColumnsOf(tmpl));
  templateObject.set("warnings", read.fatal() ? val::array() : StatusArray(tmpl.warnings()));
  result.set("template", templateObject);
  result.set("outputs", val::array());
  if (read.fatal()) {
    result.set("status", StatusObject(read));
    return result;
  }
  const tagsift::Settings settings = SettingsOf(options);
  std::vector<tagsift::Formatter> formatters;
  tagsift::LineOutput lines;  // one form alone: its bytes
  val formats = options.isUndefined() || options.isNull() ? val::undefined() : options["formats"];
  if (formats.isUndefined() || formats.isNull()) formats = val::array();
  const unsigned formatCount = formats["length"].as<unsigned>();
  for (unsigned i = 0; i < formatCount; ++i) {
    const val format = formats[i];
    const tagsift::FormatOptions formatOptions = FormatOptionsOf(format, settings.codepage);
    const bool jsonl = Option<std::string>(format, "format", "csv") == "jsonl";
    formatters.push_back(jsonl ? tagsift::Formatter::Jsonl(tmpl, formatOptions)
                               : tagsift::Formatter::Csv(tmpl, formatOptions));
    lines.form = jsonl ? tagsift::LineForm::kJsonl : tagsift::LineForm::kCsv;
    lines.delimiter = formatOptions.delimiter;
    lines.escapeFormulas = formatOptions.escapeFormulas;
  }
  if (formatCount != 1) lines = tagsift::LineOutput{};
  Drawings drawings;
  TakeDrawings(files, &drawings);
  EventSink events(onEvent);
  FormatsSink sink(std::move(formatters), &events);
  tagsift::Summary summary;
  const tagsift::Status status =
      tagsift::Extract(tmpl, drawings.sources, settings, lines, sink, &summary);
  events.Finish(result, status, summary);
  val outputs = val::array();
  for (const std::string& output : sink.outputs()) outputs.call<void>("push", BytesObject(output));
  result.set("outputs", outputs);
  return result;
}

/// The tag inventory of a run, kept for the starter templates and texts made of it.
class InventoryHandle {
 public:
  explicit InventoryHandle(tagsift::TagInventory inventory) : inventory_(std::move(inventory)) {}

  /// {text, warnings}: the starter template of the blocks named in `blocks` (all when none).
  val StarterTemplate(val blocks) const {
    std::vector<std::string> names;
    if (!blocks.isUndefined() && !blocks.isNull()) {
      const unsigned count = blocks["length"].as<unsigned>();
      for (unsigned i = 0; i < count; ++i) names.push_back(blocks[i].as<std::string>());
    }
    std::vector<tagsift::Status> warnings;
    val result = val::object();
    result.set("text", tagsift::StarterTemplate(inventory_, names, &warnings));
    result.set("warnings", StatusArray(warnings));
    return result;
  }

  /// The bytes `tagsift --tags -f FORM -o FILE` writes: "table", "csv" or "jsonl".
  val Text(std::string form, val options) const {
    const tagsift::InventoryForm inventoryForm = form == "csv"     ? tagsift::InventoryForm::kCsv
                                                 : form == "jsonl" ? tagsift::InventoryForm::kJsonl
                                                                   : tagsift::InventoryForm::kTable;
    return BytesObject(inventory_.Text(inventoryForm, FormatOptionsOf(options, "auto")));
  }

 private:
  tagsift::TagInventory inventory_;
};

/// The tag inventory of `files`: {status, rows, handle, drawings, warnings, summary,
/// summaryText}.
val Inventory(val files, val options, val onEvent) {
  Drawings drawings;
  TakeDrawings(files, &drawings);
  EventSink events(onEvent);
  tagsift::TagInventory inventory;
  tagsift::Summary summary;
  const tagsift::Status status =
      tagsift::Inventory(drawings.sources, SettingsOf(options), &inventory, &events, &summary);
  val result = val::object();
  events.Finish(result, status, summary);
  val rows = val::array();
  for (const tagsift::InventoryRow& row : inventory.rows()) {
    val object = val::object();
    object.set("block", row.block);
    object.set("tag", row.tag);
    object.set("insertions", static_cast<double>(row.insertions));
    object.set("drawings", static_cast<double>(row.drawings));
    object.set("width", static_cast<double>(row.width));
    object.set("numeric", row.numeric);
    object.set("sample", row.sample);
    rows.call<void>("push", object);
  }
  result.set("rows", rows);
  result.set("handle", val(InventoryHandle(std::move(inventory))));
  return result;
}

std::string Version() { return tagsift::Version(); }

}  // namespace

EMSCRIPTEN_BINDINGS(tagsift) {
  emscripten::class_<InventoryHandle>("InventoryHandle")
      .function("starterTemplate", &InventoryHandle::StarterTemplate)
      .function("text", &InventoryHandle::Text);
  emscripten::function("readTemplate", &ReadTemplate);
  emscripten::function("extract", &Extract);
  emscripten::function("inventory", &Inventory);
  emscripten::function("version", &Version);
}

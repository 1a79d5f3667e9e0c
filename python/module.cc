// The native part of the Python module (tagsift._tagsift) over the library's public interface.
//
// The library calls a run's sink on the thread that called it, and runs on several threads at
// the same time. An extraction is a Python iterator, so its run goes on a thread of its own:
// the sink there turns each line and report into plain C++ values and puts them into a queue of at
// most kQueueItems, waiting while the queue is full; the Python thread takes them out, one each
// time it asks for the next line, and makes the Python values, so the drawings are read without the
// GIL and the memory a run holds stays the same however big the archive. The inventory and the
// starter template give one value at the end: they run on the calling thread with the GIL released,
// and their sink takes the GIL for each report.
//
// A waiting Python thread wakes every kPoll to look for a signal (Ctrl-C): the run is then
// stopped (the sink says so at its next call) and KeyboardInterrupt raised.
//
// Each extraction has its own run, thread and queue, so several may be open at once, in one
// Python thread (their lines taken in turn) or in several, each with bounded memory.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tagsift/tagsift.h"

namespace py = pybind11;

namespace {

constexpr size_t kQueueItems = 4096;
constexpr auto kPoll = std::chrono::milliseconds(50);

/// The library's name of `code` as Python names go: "template_line" for "templateLine".
std::string CodeName(tagsift::StatusCode code) {
  std::string name;
  for (const char* c = tagsift::Name(code); *c != '\0'; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      name += '_';
      name += static_cast<char>(*c - 'A' + 'a');
    } else {
      name += *c;
    }
  }
  return name;
}

/// A host path or a name of the library as Python has file names: undecodable bytes as lone
/// surrogates, so that they go back to the same bytes.
py::str HostText(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), Py_ssize_t(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

/// Raises the Python exception of a fatal status.
[[noreturn]] void RaiseFatal(const tagsift::Status& status) {
  switch (status.code) {
    case tagsift::StatusCode::kOutOfMemory:
      PyErr_SetString(PyExc_MemoryError, status.text.c_str());
      throw py::error_already_set();
    case tagsift::StatusCode::kSetting:
      throw py::value_error(status.text);
    default:
      throw std::runtime_error(status.text);
  }
}

/// One thing a run hands back, held as C++ values until the Python thread takes it.
struct Item {
  enum Kind { kLine, kDrawing, kWarning } kind = kLine;
  struct Value {
    tagsift::CellType type;
    std::string text;
    double number;
  };
  std::vector<Value> cells;
  tagsift::DrawingReport report;
  tagsift::Status status;
};

/// What an extraction's run and its Python iterator share.
struct RunState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  bool stop = false;      // the iterator asks the run to stop
  bool finished = false;  // the run has ended: `status` and `summary` are its own
  tagsift::Status status;
  tagsift::Summary summary;
};

/// The sink of an extraction's run: every item into the queue.
class QueueSink : public tagsift::Sink {
 public:
  explicit QueueSink(RunState* state) : state_(state) {}

  bool Line(std::span<const tagsift::Cell> cells) override {
    Item item;
    item.cells.reserve(cells.size());
    for (const tagsift::Cell& cell : cells) {
      item.cells.push_back({cell.type, std::string(cell.text), cell.number});
    }
    return Push(std::move(item));
  }
  bool Drawing(const tagsift::DrawingReport& report) override {
    if (report.state == tagsift::DrawingState::kRead) return !Stopped();
    Item item;
    item.kind = Item::kDrawing;
    item.report = report;
    return Push(std::move(item));
  }
  bool Warning(const tagsift::Status& warning) override {
    Item item;
    item.kind = Item::kWarning;
    item.status = warning;
    return Push(std::move(item));
  }

 private:
  bool Stopped() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stop;
  }
  bool Push(Item item) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->stop || state_->items.size() < kQueueItems; });
    if (state_->stop) return false;
    state_->items.push_back(std::move(item));
    state_->changed.notify_all();
    return true;
  }

  RunState* state_;
};

/// A template read from bytes.
struct PyTemplate {
  tagsift::Template value;
  tagsift::Status status;

  explicit PyTemplate(const std::string& text) {
    py::gil_scoped_release release;
    status = tagsift::ReadTemplate(text, &value);
  }

  py::list Columns() const {
    py::list columns;
    for (const tagsift::Column& column : value.columns()) {
      columns.append(py::make_tuple(py::str(column.name),
                                    column.type == tagsift::ColumnType::kNumber ? "N" : "C",
                                    column.precision, column.width, column.attribute, column.line));
    }
    return columns;
  }
  /// The jsonl line of a line without values, whose keys are the column names as the extract
  /// names them with `codepage`.
  py::str EmptyJsonLine(const std::string& codepage) const {
    tagsift::FormatOptions options;
    options.codepage = codepage;
    const std::vector<tagsift::Cell> cells(value.columns().size());
    std::string line;
    tagsift::Formatter::Jsonl(value, options).AppendLine(cells, &line);
    return HostText(line);
  }
  py::list Warnings() const {
    py::list warnings;
    for (const tagsift::Status& warning : value.warnings()) {
      warnings.append(py::make_tuple(py::str(warning.text), warning.line));
    }
    return warnings;
  }
};

tagsift::Settings SettingsOf(int jobs, const std::string& codepage, bool bak) {
  tagsift::Settings settings;
  settings.jobs = jobs;
  settings.codepage = codepage;
  settings.bak = bak;
  return settings;
}

std::vector<tagsift::Source> SourcesOf(const std::vector<std::string>& paths) {
  std::vector<tagsift::Source> sources;
  for (const std::string& path : paths) sources.push_back(tagsift::Source::Path(path));
  return sources;
}

/// Hands a report or a warning to the Python callback `report`; raises what it raises.
void Report(const py::object& report, const Item& item) {
  if (item.kind == Item::kDrawing) {
    const tagsift::DrawingReport& drawing = item.report;
    report("drawing", HostText(drawing.text), HostText(drawing.path), tagsift::Name(drawing.state),
           HostText(drawing.reason), drawing.lines);
  } else {
    report("warning", HostText(item.status.text), CodeName(item.status.code), item.status.line);
  }
}

py::dict SummaryOf(const tagsift::Summary& summary) {
  py::dict counts;
  counts["drawings"] = summary.found;
  counts["done"] = summary.done;
  counts[summary.countsInsertions ? "insertions" : "lines"] = summary.lines;
  counts["damaged"] = summary.damaged;
  counts["unreadable"] = summary.unreadable;
  counts["other_version"] = summary.otherVersion;
  counts["not_a_drawing"] = summary.notDrawing;
  counts["seconds"] = summary.seconds;
  counts["text"] = tagsift::SummaryText(summary);
  return counts;
}

/// An extraction: a Python iterator of its lines, as dicts (or tuples) of Python values.
struct Extraction {
  std::shared_ptr<const PyTemplate> tmpl;
  std::vector<tagsift::Source> sources;
  tagsift::Settings settings;
  py::object report;
  bool tuples = false;
  std::vector<py::object> keys;
  std::vector<int> precisions;  // per column: its decimals, -1 for a C column
  std::shared_ptr<RunState> state = std::make_shared<RunState>();
  std::thread worker;
  bool started = false;
  bool ended = false;

  Extraction(std::shared_ptr<const PyTemplate> readTemplate, const std::vector<std::string>& paths,
             int jobs, const std::string& codepage, bool bak, py::object reportTo, bool asTuples,
             const std::vector<py::str>& names)
      : tmpl(std::move(readTemplate)),
        sources(SourcesOf(paths)),
        settings(SettingsOf(jobs, codepage, bak)),
        report(std::move(reportTo)),
        tuples(asTuples) {
    const std::vector<tagsift::Column>& columns = tmpl->value.columns();
    for (size_t index = 0; index < columns.size(); ++index) {
      keys.push_back(index < names.size() ? py::object(names[index])
                                          : py::str(columns[index].name));
      const tagsift::Column& column = columns[index];
      precisions.push_back(column.type == tagsift::ColumnType::kNumber ? column.precision : -1);
    }
  }

  ~Extraction() {
    // The run needs no GIL: it is stopped and waited for with the GIL held.
    Stop();
    if (worker.joinable()) worker.join();
  }

  void Start() {
    started = true;
    worker = std::thread([this, state = state] {
      QueueSink sink(state.get());
      tagsift::Summary summary;
      tagsift::Status status;
      try {
        status = tagsift::Extract(tmpl->value, sources, settings, sink, &summary);
      } catch (const std::exception& error) {
        // Whatever this thread meets, the run ends with a status and the process goes on.
        const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
        status.code = memory ? tagsift::StatusCode::kOutOfMemory : tagsift::StatusCode::kThreads;
        status.severity = tagsift::Severity::kFatal;
        status.text = error.what();
      }
      std::lock_guard<std::mutex> own(state->mutex);
      state->status = status;
      state->summary = summary;
      state->finished = true;
      state->changed.notify_all();
    });
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->stop = true;
    state->items.clear();
    state->changed.notify_all();
  }

  /// Stops the run and waits for its end, with the GIL released.
  void Close() {
    Stop();
    if (worker.joinable()) {
      py::gil_scoped_release release;
      worker.join();
    }
    ended = true;
  }

  py::object ValueOf(const Item::Value& cell, int precision) const {
    switch (cell.type) {
      case tagsift::CellType::kAbsent:
        return py::none();
      case tagsift::CellType::kText:
        return HostText(cell.text);
      case tagsift::CellType::kNumber:
        break;
    }
    if (std::isfinite(cell.number)) {
      // The number as the extract writes it, with the column's decimals: an int without any.
      PyObject* value = nullptr;
      if (precision <= 0) {
        value = PyLong_FromString(cell.text.c_str(), nullptr, 10);
      } else {
        py::str text(cell.text);
        value = PyFloat_FromString(text.ptr());
      }
      if (value != nullptr) return py::reinterpret_steal<py::object>(value);
      PyErr_Clear();
    }
    return py::float_(cell.number);
  }

  py::object LineOf(const Item& item) const {
    const size_t count = std::min(item.cells.size(), keys.size());
    if (tuples) {
      py::tuple row(count);
      for (size_t index = 0; index < count; ++index) {
        PyTuple_SET_ITEM(row.ptr(), Py_ssize_t(index),
                         ValueOf(item.cells[index], precisions[index]).release().ptr());
      }
      return row;
    }
    py::dict row;
    for (size_t index = 0; index < count; ++index) {
      if (PyDict_SetItem(row.ptr(), keys[index].ptr(),
                         ValueOf(item.cells[index], precisions[index]).ptr()) != 0) {
        throw py::error_already_set();
      }
    }
    return row;
  }

  py::object Next() {
    if (ended) throw py::stop_iteration();
    if (!started) Start();
    for (;;) {
      Item item;
      bool took = false;
      bool finished = false;
      {
        py::gil_scoped_release release;
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait_for(lock, kPoll,
                                [&] { return !state->items.empty() || state->finished; });
        if (!state->items.empty()) {
          item = std::move(state->items.front());
          state->items.pop_front();
          state->changed.notify_all();
          took = true;
        } else {
          finished = state->finished;
        }
      }
      if (took) {
        if (item.kind == Item::kLine) return LineOf(item);
        try {
          Report(report, item);
        } catch (...) {
          Close();
          throw;
        }
        continue;
      }
      if (finished) {
        Close();
        const tagsift::Status& status = state->status;
        if (status.fatal() && status.code != tagsift::StatusCode::kStopped) RaiseFatal(status);
        throw py::stop_iteration();
      }
      if (PyErr_CheckSignals() != 0) {
        Close();
        throw py::error_already_set();
      }
    }
  }

  py::object StatusValue() const {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->finished) return py::none();
    return py::make_tuple(CodeName(state->status.code), HostText(state->status.text));
  }
  py::object SummaryValue() const {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->finished) return py::none();
    return SummaryOf(state->summary);
  }
};

/// The sink of an inventory run on the calling thread: each report to Python, with the GIL
/// taken for it, and a look for signals at each drawing.
class ReportingSink : public tagsift::Sink {
 public:
  explicit ReportingSink(py::object* report) : report_(report) {}

  bool Found(uint64_t) override { return GoOn(nullptr); }
  bool Drawing(const tagsift::DrawingReport& report) override {
    if (report.state == tagsift::DrawingState::kRead) return GoOn(nullptr);
    Item item;
    item.kind = Item::kDrawing;
    item.report = report;
    return GoOn(&item);
  }
  bool Warning(const tagsift::Status& warning) override {
    Item item;
    item.kind = Item::kWarning;
    item.status = warning;
    return GoOn(&item);
  }

 private:
  /// Reports `item` when given; false when Python raised (the exception is left set) or a
  /// signal came.
  bool GoOn(const Item* item) {
    py::gil_scoped_acquire acquire;
    if (PyErr_Occurred() != nullptr) return false;
    if (item != nullptr) {
      try {
        Report(*report_, *item);
      } catch (py::error_already_set& error) {
        error.restore();
        return false;
      }
    }
    return PyErr_CheckSignals() == 0;
  }

  py::object* report_;
};

/// The inventory of `paths`, on the calling thread with the GIL released.
tagsift::TagInventory RunInventory(const std::vector<std::string>& paths, int jobs,
                                   const std::string& codepage, bool bak, py::object report) {
  const std::vector<tagsift::Source> sources = SourcesOf(paths);
  const tagsift::Settings settings = SettingsOf(jobs, codepage, bak);
  tagsift::TagInventory inventory;
  tagsift::Status status;
  {
    ReportingSink sink(&report);
    py::gil_scoped_release release;
    status = tagsift::Inventory(sources, settings, &inventory, &sink);
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (status.fatal()) RaiseFatal(status);
  return inventory;
}

py::list InventoryRows(const std::vector<std::string>& paths, int jobs, const std::string& codepage,
                       bool bak, py::object report) {
  const tagsift::TagInventory inventory = RunInventory(paths, jobs, codepage, bak, report);
  py::list rows;
  for (const tagsift::InventoryRow& row : inventory.rows()) {
    rows.append(py::make_tuple(HostText(row.block), HostText(row.tag), row.insertions, row.drawings,
                               row.width, row.numeric, HostText(row.sample)));
  }
  return rows;
}

py::bytes StarterTemplateText(const std::vector<std::string>& paths,
                              const std::vector<std::string>& blocks, int jobs,
                              const std::string& codepage, bool bak, py::object report) {
  const tagsift::TagInventory inventory = RunInventory(paths, jobs, codepage, bak, report);
  std::vector<tagsift::Status> warnings;
  const std::string text = tagsift::StarterTemplate(inventory, blocks, &warnings);
  for (const tagsift::Status& warning : warnings) {
    Item item;
    item.kind = Item::kWarning;
    item.status = warning;
    Report(report, item);
  }
  return py::bytes(text);
}

}  // namespace

PYBIND11_MODULE(_tagsift, module) {
  module.doc() = "The native part of tagsift: use the module tagsift.";
  module.def("version", [] { return std::string(tagsift::Version()); });

  py::class_<PyTemplate, std::shared_ptr<PyTemplate>>(module, "Template")
      .def(py::init<const std::string&>(), py::arg("text"))
      .def_property_readonly("ok", [](const PyTemplate& t) { return t.status.ok(); })
      .def_property_readonly("error", [](const PyTemplate& t) { return HostText(t.status.text); })
      .def_property_readonly("error_line", [](const PyTemplate& t) { return t.status.line; })
      .def_property_readonly("columns", &PyTemplate::Columns)
      .def_property_readonly("warnings", &PyTemplate::Warnings)
      .def("empty_json_line", &PyTemplate::EmptyJsonLine, py::arg("codepage"));

  py::class_<Extraction>(module, "Extraction")
      .def(py::init([](std::shared_ptr<PyTemplate> tmpl, const std::vector<std::string>& paths,
                       int jobs, const std::string& codepage, bool bak, py::object report,
                       bool tuples, const std::vector<py::str>& names) {
             if (!tmpl->status.ok()) throw py::value_error(tmpl->status.text);
             return std::make_unique<Extraction>(std::move(tmpl), paths, jobs, codepage, bak,
                                                 std::move(report), tuples, names);
           }),
           py::arg("template"), py::arg("paths"), py::arg("jobs"), py::arg("codepage"),
           py::arg("bak"), py::arg("report"), py::arg("tuples") = false,
           py::arg("names") = std::vector<py::str>())
      .def("__iter__", [](py::object self) { return self; })
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Extraction& run, py::args) { run.Close(); })
      .def("__next__", &Extraction::Next)
      .def("close", &Extraction::Close)
      .def_property_readonly("status", &Extraction::StatusValue)
      .def_property_readonly("summary", &Extraction::SummaryValue);

  module.def("inventory", &InventoryRows, py::arg("paths"), py::arg("jobs"), py::arg("codepage"),
             py::arg("bak"), py::arg("report"));
  module.def("starter_template", &StarterTemplateText, py::arg("paths"), py::arg("blocks"),
             py::arg("jobs"), py::arg("codepage"), py::arg("bak"), py::arg("report"));
}

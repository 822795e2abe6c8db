#include "tools/convert/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "machine/hostfile.h"
#include "tools/convert/files.h"
#include "tools/convert/tool.h"
#include "tools/outfile/outfile.h"

namespace convert {

namespace {

// The outputs that wait for their sync at most: each holds a descriptor.
constexpr std::size_t MaxPending = 64;

[[noreturn]] void Refuse(int status, const std::string& what) {
  Fail(status, what + (status == ExitUsage ? " (see --help)" : ""));
}

// A file's identity, when it exists (a link's file).
std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::string& path) {
  struct stat st {};
  if (machine::hostfile::Stat(path, st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The checks of the whole command line, before any input is read.
std::vector<std::string> OutputsOf(const BatchJob& job) {
  const FormatRow& to = RowOf(job.to);
  if (!to.write) Refuse(ExitUsage, std::string(to.title) + " can be read but not written");
  std::vector<std::string> outputs;
  std::map<std::string, std::size_t> byName;
  const std::string folder = job.outDir.ends_with('/') ? job.outDir : job.outDir + "/";
  for (std::size_t i = 0; i < job.inputs.size(); ++i) {
    const std::string& in = job.inputs[i];
    if (in == "-") Refuse(ExitUsage, "standard input ('-') cannot be an input of --out-dir: its output has no name");
    const std::optional<Format> f = job.from ? job.from : FormatOfPath(in);
    if (!f) Refuse(ExitUsage, "cannot tell the format of '" + Shown(in) + "' from its name; give --from");
    if (!RowOf(*f).read) Refuse(ExitUsage, in + ": " + FormatName(*f) + " can be written but not read");
    outputs.push_back(folder + OutputNameOf(in, job.to));
    const auto [at, fresh] = byName.emplace(outputs.back(), i);
    if (!fresh) {
      const std::string& other = job.inputs[at->second];
      Refuse(ExitUsage, other == in ? in + " is given twice"
                                    : other + " and " + in + " would both be written to " + outputs.back());
    }
  }
  struct stat st {};
  if (machine::hostfile::Stat(job.outDir, st) != 0) {
    Refuse(ExitCantCreate, job.outDir + ": no such folder (--out-dir names a folder that exists)");
  }
  if (!S_ISDIR(st.st_mode)) Refuse(ExitCantCreate, job.outDir + ": not a folder (--out-dir names a folder)");
  // An output that exists may not be an input, nor another output through
  // a link: converting would replace what is still to be read, or write one
  // file twice.
  std::map<std::pair<dev_t, ino_t>, std::pair<std::string, bool>> files;  // the name, and whether an input's
  for (const std::string& in : job.inputs) {
    if (auto id = IdentityOf(in)) files.emplace(*id, std::make_pair(in, true));
  }
  for (const std::string& out : outputs) {
    auto id = IdentityOf(out);
    if (!id) continue;
    const auto [at, fresh] = files.emplace(*id, std::make_pair(out, false));
    if (fresh) continue;
    const auto& [other, input] = at->second;
    Refuse(ExitUsage, input ? out + " is the input " + other + "; converting would replace it"
                            : out + " and " + other + " are the same file");
  }
  return outputs;
}

// A failure's line names its file: the input's name goes first unless the
// message starts with it or with the output's.
std::string LineOf(const Failure& f, const std::string& in, const std::string& out) {
  if (StartsWith(f.message, in + ":") || StartsWith(f.message, outfile::ShownPath(out) + ":")) return f.message;
  return in + ": " + f.message;
}

}  // namespace

int ConvertBatch(const BatchJob& job, std::ostream& err) {
  const std::vector<std::string> outputs = OutputsOf(job);
  int worst = ExitOk;
  auto report = [&](std::size_t i, const Failure& f) {
    err << "tegn-convert: " << Printable(LineOf(f, job.inputs[i], outputs[i])) << '\n';
    worst = std::max(worst, f.status);
  };
  auto noted = [&](const std::vector<std::string>& notes) {
    if (job.settings.quiet) return;
    for (const std::string& n : notes) err << "tegn-convert: note: " << Printable(n) << '\n';
  };
  // The outputs written but not yet in place, with their notes, which are
  // printed once the output is.
  outfile::Batch batch;
  std::vector<std::pair<std::size_t, std::vector<std::string>>> pending;
  auto finish = [&] {
    const std::vector<outfile::Result> results = outfile::Finish(batch);
    for (std::size_t k = 0; k < results.size(); ++k) {
      const std::size_t i = pending[k].first;
      if (results[k].outcome == outfile::Outcome::Written) {
        noted(pending[k].second);
      } else {
        report(i, OutputFailure(outputs[i], results[k]));
      }
    }
    pending.clear();
  };
  for (std::size_t i = 0; i < job.inputs.size(); ++i) {
    try {
      Settings s = job.settings;
      s.output = outputs[i];
      Font font = ReadFontFile(job.inputs[i], job.from, s);
      std::vector<std::string> notes = std::move(font.notes);
      const std::string bytes = FontFileBytes(font, job.to, s, notes);
      pending.reserve(pending.size() + 1);
      if (std::optional<outfile::Result> now = outfile::Add(batch, outputs[i], bytes)) {
        if (now->outcome != outfile::Outcome::Written) throw OutputFailure(outputs[i], *now);
        noted(notes);
      } else {
        pending.emplace_back(i, std::move(notes));
      }
    } catch (const Failure& f) {
      report(i, f);
    } catch (const std::bad_alloc&) {
      report(i, Failure{ExitIo, "out of memory"});
    }
    if (pending.size() >= MaxPending) finish();
  }
  finish();
  return worst;
}

}  // namespace convert

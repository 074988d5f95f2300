#include "cli/split_command.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "cli/desktop_trash.h"
#include "cli/folder_sources.h"
#include "cli/names_file.h"
#include "cli/progress_line.h"
#include "cli/source_folders.h"
#include "cli/stop_signals.h"
#include "document/error.h"
#include "document/utf8_path.h"
#include "document/wordml/style_list.h"
#include "engine/earlier_parts.h"
#include "engine/part_naming.h"
#include "engine/read_failure_text.h"
#include "engine/run_receiver.h"
#include "engine/saved_parts_text.h"
#include "engine/split_run.h"

#ifndef QUIRELANE_VERSION
#define QUIRELANE_VERSION "0.0.0"
#endif

namespace quirelane::cli {
namespace {

constexpr const char* usage_line =
    "usage: quirelane-split [--style NAME]... [--at section-break|page-break|page|level N] "
    "[--every N] [--name-from FILE] [--name-match REGEX] [--names visible] [--out DIR] "
    "[--standalone] [--clean] [--recursive] [--list-styles] [--dry-run] [--] SOURCE.docx|FOLDER...";

constexpr const char* help_text =
    "Splits each SOURCE.docx before every body-level paragraph of a paragraph style (or at\n"
    "every section or page break) and writes each piece as a complete .docx of its own, named\n"
    "from its number and first paragraph. A macro-enabled document or a template gives pieces\n"
    "of its own kind (.docm, .dotx, .dotm), as its main part's content type says.\n"
    "\n"
    "  --style NAME    the style to cut at (default: the first name --list-styles prints);\n"
    "                  a NAME that --list-styles does not print (one only a paragraph in a\n"
    "                  text box or a table has, too) is an error, and nothing is written;\n"
    "                  given more than once, a paragraph of any of the named styles begins\n"
    "                  a part\n"
    "  --at section-break\n"
    "                  cut after every paragraph that ends a section instead of at a style\n"
    "                  (one part per letter of a mail merge, say)\n"
    "  --at page-break cut before every paragraph that starts on a new page by itself (a page\n"
    "                  break before it, its own or its style's, or a page break as its first\n"
    "                  content) instead of at a style; a paragraph holding only a page break\n"
    "                  ends the part it is in; each part but the first opens without a page\n"
    "                  break that is its first content (a run with text after it keeps the\n"
    "                  text)\n"
    "  --at page       cut before every body element a page began in when a word processor\n"
    "                  last laid the document out and saved where its pages began, or that\n"
    "                  starts on a new page by itself (as at page-break); a page that begins\n"
    "                  inside a paragraph or a table row begins its part with that element;\n"
    "                  a document with no such record (no word processor laid it out, or it\n"
    "                  has one page) is an error: use --at page-break or --at section-break\n"
    "  --at level N    cut before every body paragraph whose outline level is 1 to N (1-9):\n"
    "                  its own, else its style's (through the styles it is based on), else a\n"
    "                  built-in \"heading N\" style's, whatever the styles are called\n"
    "  --every N       put N consecutive pieces of the cuts into each part (10 letters, 5\n"
    "                  pages, 2 chapters a part); what stands before the first cut is one\n"
    "  --name-from FILE\n"
    "                  name the parts from FILE, one name a line (UTF-8), in order; of a\n"
    "                  FILE.csv (the list a mail merge read), the first column of each row\n"
    "                  after the header; names that are not as many as the parts are an\n"
    "                  error, and nothing is written\n"
    "  --name-match REGEX\n"
    "                  name each part from the first match of REGEX (ICU syntax) in the\n"
    "                  text a reader shows of it, body element by body element; a part\n"
    "                  without one keeps its usual name\n"
    "  --names visible name each part from the text a reader shows of its first paragraph\n"
    "                  with text: field results, not field codes, no deleted or hidden\n"
    "                  text, no drawing coordinates, a tab or a line break between words\n"
    "                  (every name is cleaned and numbered as the usual ones are)\n"
    "  --out DIR       the folder the parts are written to (default: the current folder);\n"
    "                  with several sources, each goes to a subfolder of its own, named\n"
    "                  after its file name without the extension (a leading '.' or '-'\n"
    "                  becomes '_'; a name met before, compared as macOS and Windows\n"
    "                  compare names, gets -2, -3, ... appended)\n"
    "  --standalone    make each part stand on its own: list, note and caption numbers go on\n"
    "                  from where they stood in the source, each part takes the page setup of\n"
    "                  its own section, a bookmark, comment or move range whose other end\n"
    "                  went elsewhere is left out, links into another part lead to its file,\n"
    "                  each part but the first opens without a page break that only started\n"
    "                  it on a new page, and each part keeps only the comments, notes and\n"
    "                  lists it reaches\n"
    "                  (without it, a part is the source with only its body changed)\n"
    "  --recursive     with a FOLDER as a source, split the Word documents of its subfolders\n"
    "                  too\n"
    "  --clean         move the part files of an earlier split in the folder that this run\n"
    "                  does not write (NN_....docx) to the trash first; without it they stay,\n"
    "                  and a warning says how many there are and how many files are replaced\n"
    "  --list-styles   print the paragraph styles the body's paragraphs use, one a line\n"
    "  --dry-run       print the file names a run would write, and write nothing\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "  --              end of the options: what follows are sources, even names that start\n"
    "                  with -\n"
    "\n"
    "A FOLDER as a source splits every Word document (.docx, .docm, .dotx, .dotm) directly\n"
    "in it, each into its own subfolder of --out as several sources are; a document that\n"
    "fails is named and the others go on, and a last line sums up (\"12 documents, 340\n"
    "parts, 1 failed: ...\").\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error; stopped by Ctrl-C or by SIGTERM, SIGHUP or\n"
    "SIGQUIT (a second one ends at once): 128 + the signal's number, 130 for Ctrl-C.\n";

// Draws the progress on standard error when it is a terminal: one line, fitted to the
// terminal's width as it is at each notice, so that a window made narrower leaves no lines of
// bar behind.
class terminal_receiver : public engine::run_receiver {
  public:
    terminal_receiver(std::ostream& err, bool show_bar) : err_(err), show_bar_(show_bar) {}

    void planned(int parts) override { planned_ = parts; }
    void progress(int val) override {
        if (!show_bar_) return;
        const int columns = terminal_columns(STDERR_FILENO);
        if (val == last_shown_ && columns == last_columns_) return;
        last_shown_ = val;
        last_columns_ = columns;
        err_ << "\r\033[K" << progress_line(val, columns) << std::flush;
    }
    void finished(int count) override {
        end_bar();
        count_ = count;
    }
    void failed(const std::string& description) override {
        end_bar();
        failure_ = description;
    }

    int count() const { return count_; }
    std::optional<int> planned() const { return planned_; }
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    void end_bar() {
        if (show_bar_ && last_shown_ >= 0) err_ << "\r\033[K" << std::flush;
    }

    std::ostream& err_;
    bool show_bar_;
    int last_shown_ = -1;
    int last_columns_ = -1;
    int count_ = 0;
    std::optional<int> planned_;
    std::optional<std::string> failure_;
};

enum class outcome { done, failed, stopped };

// The line that tells why the style list of `source` could not be read.
std::string unreadable_styles_line(const std::string& source, const std::exception& e) {
    return "Failed to read styles: " +
           engine::read_failure_text(document::path_from_utf8(source), description(e)) + "\n";
}

std::string part_count(std::size_t parts) {
    return std::to_string(parts) + (parts == 1 ? " part" : " parts");
}

// Why a style given by name cannot be used on `source`: it names the style and the styles the
// body's paragraphs do have, each with the parts a run at it would write.
std::string unlisted_description(const std::string& source, const std::string& style,
                                 const document::style_census& census) {
    std::string description =
        "no paragraph standing in the body of " + source + " has the style \"" + style + "\"";
    if (census.names.empty()) return description + "; the body has no paragraphs";
    description += "; the styles of its paragraphs, with the parts a split at each writes: ";
    for (std::size_t i = 0; i < census.names.size(); ++i) {
        const std::string& name = census.names[i];
        if (i > 0) description += ", ";
        description += "\"" + name + "\" (" + part_count(census.parts_at(name)) + ")";
    }
    return description;
}

// Why `style` cannot be split at on `source`, when the census does not list it; none when it
// does.
std::optional<std::string> unlisted_style(const std::string& source, const std::string& style,
                                          const document::style_census& census) {
    if (std::ranges::find(census.names, style) != census.names.end()) return std::nullopt;
    return unlisted_description(source, style, census);
}

// Why a run at breaks of `kind` (at headings, of outline levels 1 to `level`) cannot be made
// on `source`: its body has none.
std::string no_break_description(const std::string& source, document::break_kind kind, int level) {
    switch (kind) {
        case document::break_kind::section:
            return "no paragraph standing in the body of " + source + " ends a section";
        case document::break_kind::page:
            return "no paragraph standing in the body of " + source + " starts on a new page";
        case document::break_kind::laid_out_page:
            return source +
                   " holds no record of where its pages began (no word processor laid it out "
                   "and saved it so, or it has one page): split it with --at page-break or --at "
                   "section-break instead";
        case document::break_kind::outline_level:
            break;
    }
    return "no paragraph standing in the body of " + source + " has the outline level " +
           (level == 1 ? std::string("1") : "1 to " + std::to_string(level)) +
           " (its own, or its style's)";
}

// The sources of one command, folders given as sources replaced by their documents.
struct command_sources {
    std::vector<std::string> paths;
    // Whether a folder was given: each source goes to a subfolder of its own then, and a last
    // line sums the command up.
    bool from_folder = false;
    bool several() const { return paths.size() > 1 || from_folder; }
};

// With several sources, which one a failure is about: the source as it was given, unless the
// description names it already. With one, the description alone, as it has always been told.
std::string failure_of(const command_sources& sources, const std::string& source,
                       const std::string& description) {
    if (!sources.several() || description.find(source) != std::string::npos) {
        return description;
    }
    return source + ": " + description;
}

// Tells on `err` what `out_dir` already holds that the run of `request` replaces or leaves
// over, and with `clean` moves what it leaves over to the trash. The run is planned, a pass
// more, only when the folder holds files shaped as parts. Nothing to say: nothing said.
void tell_earlier_parts(const engine::run_request& request, const std::filesystem::path& out_dir,
                        bool clean, std::ostream& err) {
    const std::vector<std::string> present = engine::part_files_in(out_dir);
    if (present.empty()) return;
    struct quiet_receiver final : engine::run_receiver {
        bool failed_ = false;
        void progress(int) override {}
        void finished(int) override {}
        void failed(const std::string&) override { failed_ = true; }
    } quiet;
    std::vector<std::string> written;
    engine::name_parts(request, quiet,
                       [&written](const std::string& name) { written.push_back(name); });
    // A run that cannot be planned fails in its own words.
    if (quiet.failed_ || !request.is_running.load()) return;
    engine::earlier_parts parts = engine::sort_earlier_parts(present, written);
    if (parts.empty()) return;
    if (clean && !parts.left_over.empty()) {
        desktop_trash bin;
        try {
            const std::size_t moved = engine::trash_left_over_parts(parts, out_dir, bin);
            err << "Moved " << moved << (moved == 1 ? " part" : " parts")
                << " of an earlier split to the trash\n";
            parts.left_over.clear();
        } catch (const std::exception& e) {
            err << "Warning: " << description(e) << "\n";
            parts = engine::sort_earlier_parts(engine::part_files_in(out_dir), written);
        }
        if (parts.empty()) return;
    }
    err << "Warning: " << engine::earlier_parts_text(parts, out_dir.string()) << "\n";
}

// What a run at one source cuts at: styles (the names given, or the first the style list
// shows), or breaks; and what to say when the document does not offer it.
struct cut_choice {
    std::vector<std::string> styles;
    std::function<std::optional<std::string>()> describe_refusal;
};

// Chooses the cuts of a run at `source`; none, with the reason told on `err`, when its style
// list cannot be read.
std::optional<cut_choice> choose_cuts(const split_options& options, const std::string& source,
                                      std::ostream& err) {
    cut_choice choice;
    // A style given by name must be one the style list shows: a misspelt name would otherwise
    // write the whole document as one part and report success, and a style that only a text
    // box's paragraph has would cut before the paragraph that holds the box. The run's first
    // pass reads the list as it plans; only when a name is not on it is the census read, to say
    // which styles there are and what a split at each writes. A listed name that cuts nowhere
    // (the default paragraph style, which paragraphs without a style count as) is split as the
    // window splits it: the body in one part.
    if (options.at) {
        choice.describe_refusal = [&source, kind = *options.at,
                                   level = options.level]() -> std::optional<std::string> {
            return no_break_description(source, kind, level);
        };
    } else if (!options.styles.empty()) {
        choice.styles = options.styles;
        choice.describe_refusal = [&source, &options]() -> std::optional<std::string> {
            const document::style_census census =
                document::read_style_census(document::path_from_utf8(source));
            for (const auto& name : options.styles) {
                if (auto why = unlisted_style(source, name, census)) return why;
            }
            return std::nullopt;
        };
    } else {
        try {
            const auto names = document::read_style_list(document::path_from_utf8(source));
            choice.styles.push_back(names.empty() ? std::string() : names.front());
        } catch (const std::exception& e) {
            err << unreadable_styles_line(source, e);
            return std::nullopt;
        }
    }
    return choice;
}

// The output folder of one source, made when the first part needs it, so that a run that fails
// before writing leaves none behind; it is refused then when it is an earlier source's. Writing
// threads may ask for it too.
class output_folder_on_demand {
  public:
    output_folder_on_demand(std::filesystem::path folder, const folders_taken* taken)
        : folder_(std::move(folder)), taken_(taken) {}

    std::filesystem::path operator()() {
        std::call_once(made_, [this] {
            std::error_code ec;
            if (!std::filesystem::is_directory(folder_, ec)) {
                std::filesystem::create_directories(folder_, ec);
            }
            if (taken_) refused_ = taken_->refusal(folder_);
        });
        if (refused_) throw error(*refused_);
        return folder_;
    }

  private:
    const std::filesystem::path folder_;
    const folders_taken* taken_;
    std::once_flag made_;
    std::optional<std::string> refused_;
};

// How the split of one source ended, and the parts it wrote (or would write, on a dry run).
struct source_result {
    outcome how = outcome::done;
    int parts = 0;
};

// Tells how the run at `source` ended, as the receiver heard it.
source_result report_run(const split_options& options, const command_sources& sources,
                         const std::string& source, const std::filesystem::path& out_dir,
                         const terminal_receiver& receiver, int dry_run_parts,
                         const std::atomic<bool>& is_running, std::ostream& out,
                         std::ostream& err) {
    if (receiver.failure()) {
        err << "Process failed: " << failure_of(sources, source, *receiver.failure()) << "\n";
        return {outcome::failed, 0};
    }
    if (!is_running.load()) {
        err << "Process was stopped by user.\n";
        if (!options.dry_run) {
            err << engine::saved_parts_text(receiver.count(), receiver.planned(),
                                            document::utf8_of(out_dir))
                << "\n";
        }
        return {outcome::stopped, receiver.count()};
    }
    if (options.dry_run) return {outcome::done, dry_run_parts};
    out << "Successfully created " << receiver.count() << " files!\n";
    return {outcome::done, receiver.count()};
}

// Splits `source` into `out_dir`, its parts named as `naming` says; with `taken`, a folder an
// earlier source of the command went to is refused.
source_result split_one(const split_options& options, const command_sources& sources,
                        const engine::part_naming& naming, const std::string& source,
                        const std::filesystem::path& out_dir, const folders_taken* taken,
                        std::atomic<bool>& is_running, std::ostream& out, std::ostream& err) {
    const std::optional<cut_choice> cuts = choose_cuts(options, source, err);
    if (!cuts) return {outcome::failed, 0};
    output_folder_on_demand output_folder(out_dir, taken);
    std::vector<std::filesystem::path> kept_files;
    for (const std::string& kept : sources.paths)
        kept_files.push_back(document::path_from_utf8(kept));
    terminal_receiver receiver(err, !options.dry_run && ::isatty(STDERR_FILENO));
    const engine::run_request request{.source = document::path_from_utf8(source),
                                      .style_names = cuts->styles,
                                      .output_folder = [&output_folder] { return output_folder(); },
                                      .is_running = is_running,
                                      .receiver = receiver,
                                      .standalone = options.standalone,
                                      .kept_files = kept_files,
                                      .describe_refusal = cuts->describe_refusal,
                                      .breaks = options.at,
                                      .outline_level = options.level,
                                      .every = options.every,
                                      .naming = naming};

    // A folder an earlier source of the command went to is refused before anything is said.
    if (!options.dry_run && !(taken && taken->refusal(out_dir))) {
        tell_earlier_parts(request, out_dir, options.clean, err);
    }
    int dry_run_parts = 0;
    if (options.dry_run) {
        engine::name_parts(request, [&out, &dry_run_parts](const std::string& name) {
            out << name << "\n";
            ++dry_run_parts;
        });
    } else {
        engine::run_process(request);
    }
    return report_run(options, sources, source, out_dir, receiver, dry_run_parts, is_running, out,
                      err);
}

// A whole number of at least 1 given to `flag`, at most `most`.
std::size_t count_value(const std::string& flag, const std::string& value, std::size_t most) {
    std::size_t n = 0;
    const bool digits =
        !value.empty() && value.size() <= 9 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) n = std::stoul(value);
    if (n < 1 || n > most) {
        throw std::invalid_argument(flag + " takes a whole number from 1 to " +
                                    std::to_string(most) + ", not \"" + value + "\"");
    }
    return n;
}

// The sources of the command: each folder among them replaced by its documents. A folder that
// cannot be read, or holds none, is told on `err` and counted in `failed`.
command_sources gather_sources(const split_options& options, std::vector<std::string>& failed,
                               std::ostream& err) {
    command_sources sources;
    for (const std::string& source : options.sources) {
        std::error_code ec;
        if (!std::filesystem::is_directory(source, ec)) {
            sources.paths.push_back(source);
            continue;
        }
        sources.from_folder = true;
        try {
            const auto documents = folder_documents(source, options.recursive);
            if (documents.empty()) {
                throw error("no Word document (.docx, .docm, .dotx, .dotm) in the folder " +
                            source);
            }
            sources.paths.insert(sources.paths.end(), documents.begin(), documents.end());
        } catch (const std::exception& e) {
            err << "Process failed: " << description(e) << "\n";
            failed.push_back(source);
        }
    }
    return sources;
}

// The last line of a command that split folders: "12 documents, 340 parts, 1 failed: a.docx".
std::string summary_line(std::size_t documents, std::size_t parts,
                         const std::vector<std::string>& failed) {
    std::string line = std::to_string(documents) +
                       (documents == 1 ? " document, " : " documents, ") + part_count(parts);
    if (failed.empty()) return line + ", none failed";
    line += ", " + std::to_string(failed.size()) + " failed: ";
    for (std::size_t i = 0; i < failed.size(); ++i) line += (i > 0 ? ", " : "") + failed[i];
    return line;
}

}  // namespace

namespace {

// The options that take no value, and the field each sets.
struct flag_option {
    const char* name;
    bool split_options::*field;
};
constexpr flag_option flag_options[] = {
    {"--recursive", &split_options::recursive},
    {"--list-styles", &split_options::list_styles},
    {"--dry-run", &split_options::dry_run},
    {"--clean", &split_options::clean},
    {"--standalone", &split_options::standalone},
    {"--help", &split_options::help},
    {"-h", &split_options::help},
    {"--version", &split_options::version},
};

// The arguments being read, one at a time: an option's value is the rest of "--flag=value" or
// the next argument.
class argument_reader {
  public:
    explicit argument_reader(const std::vector<std::string>& args) : args_(args) {}

    bool done() const { return i_ >= args_.size(); }
    const std::string& next() { return args_[i_++]; }

    // Whether `a`, the argument just read, is `flag` itself or "flag=value".
    static bool names(const std::string& a, const std::string& flag) {
        return a == flag || a.rfind(flag + "=", 0) == 0;
    }
    // The value of `flag`, the argument just read.
    std::string value_of(const std::string& a, const std::string& flag) {
        if (a.size() > flag.size()) return a.substr(flag.size() + 1);
        if (done()) throw std::invalid_argument(flag + " needs a value");
        return next();
    }

  private:
    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
};

// Reads what --at was given, with the level that follows "--at level".
void read_at(const std::string& value, argument_reader& args, split_options& o) {
    if (value == "section-break") {
        o.at = document::break_kind::section;
    } else if (value == "page-break") {
        o.at = document::break_kind::page;
    } else if (value == "page") {
        o.at = document::break_kind::laid_out_page;
    } else if (value == "level") {
        if (args.done()) throw std::invalid_argument("--at level needs a level");
        o.at = document::break_kind::outline_level;
        o.level = static_cast<int>(count_value(
            "--at level", args.next(), static_cast<std::size_t>(document::lowest_outline_level)));
    } else {
        throw std::invalid_argument(
            "--at takes section-break, page-break, page or level N, not \"" + value + "\"");
    }
}

// Reads the option `a` (with its value when it takes one) into `o`; false when it is none.
bool read_option(const std::string& a, argument_reader& args, split_options& o) {
    for (const flag_option& flag : flag_options) {
        if (a == flag.name) {
            o.*flag.field = true;
            return true;
        }
    }
    if (argument_reader::names(a, "--style")) {
        o.styles.push_back(args.value_of(a, "--style"));
    } else if (argument_reader::names(a, "--at")) {
        read_at(args.value_of(a, "--at"), args, o);
    } else if (argument_reader::names(a, "--every")) {
        o.every = count_value("--every", args.value_of(a, "--every"), 999999999);
    } else if (argument_reader::names(a, "--name-from")) {
        o.name_from = args.value_of(a, "--name-from");
    } else if (argument_reader::names(a, "--name-match")) {
        o.name_match = args.value_of(a, "--name-match");
        if (o.name_match.empty()) throw std::invalid_argument("--name-match needs a pattern");
        if (auto why = engine::name_pattern_error(o.name_match)) {
            throw std::invalid_argument("--name-match: " + *why);
        }
    } else if (argument_reader::names(a, "--names")) {
        const std::string value = args.value_of(a, "--names");
        if (value != "visible") {
            throw std::invalid_argument("--names takes visible, not \"" + value + "\"");
        }
        o.names_visible = true;
    } else if (argument_reader::names(a, "--out")) {
        o.out = args.value_of(a, "--out");
    } else {
        return false;
    }
    return true;
}

// Throws when options that exclude each other are given together, or nothing is to be split.
void check_together(const split_options& o) {
    if (o.at && !o.styles.empty()) {
        throw std::invalid_argument("--at and --style cannot be given together");
    }
    if (o.name_from && (!o.name_match.empty() || o.names_visible)) {
        throw std::invalid_argument("--name-from cannot be given with --name-match or --names");
    }
    if (!o.help && !o.version && o.sources.empty()) {
        throw std::invalid_argument("no source document given");
    }
}

// Prints the style list of each source; 1 when one cannot be read.
int list_styles(const split_options& options, std::ostream& out, std::ostream& err) {
    int code = 0;
    for (const auto& source : options.sources) {
        if (options.sources.size() > 1) out << source << ":\n";
        try {
            for (const auto& name : document::read_style_list(document::path_from_utf8(source))) {
                out << name << "\n";
            }
        } catch (const std::exception& e) {
            err << unreadable_styles_line(source, e);
            code = 1;
        }
    }
    return code;
}

// Splits every source of the command, each into its own folder when there are several; a
// stop ends the source being split and every later one.
int split_sources(const split_options& options, const engine::part_naming& naming,
                  std::ostream& out, std::ostream& err) {
    std::atomic<bool> is_running{true};
    const stop_signals signals(is_running);
    std::vector<std::string> failed;
    const command_sources sources = gather_sources(options, failed, err);
    const std::vector<std::string> folders = source_folder_names(sources.paths);
    const bool several = sources.several();
    folders_taken taken;
    std::size_t parts = 0;
    for (std::size_t i = 0; i < sources.paths.size(); ++i) {
        const std::string& source = sources.paths[i];
        std::filesystem::path out_dir = document::path_from_utf8(options.out);
        if (several) out_dir /= document::path_from_utf8(folders[i]);
        const source_result result = split_one(options, sources, naming, source, out_dir,
                                               several ? &taken : nullptr, is_running, out, err);
        if (several && !options.dry_run) taken.take(out_dir, source);
        parts += static_cast<std::size_t>(result.parts);
        switch (result.how) {
            case outcome::done:
                break;
            case outcome::failed:
                failed.push_back(source);
                break;
            case outcome::stopped:
                return 128 + (signals.received() ? signals.received() : SIGINT);
        }
    }
    if (sources.from_folder) out << summary_line(sources.paths.size(), parts, failed) << "\n";
    return failed.empty() ? 0 : 1;
}

}  // namespace

split_options parse_split_options(const std::vector<std::string>& args) {
    split_options o;
    argument_reader reader(args);
    bool only_sources = false;
    while (!reader.done()) {
        const std::string& a = reader.next();
        if (only_sources || a.empty() || a[0] != '-' || a == "-") {
            o.sources.push_back(a);
        } else if (a == "--") {
            only_sources = true;
        } else if (!read_option(a, reader, o)) {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    check_together(o);
    return o;
}

int run_split_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A file size limit is a write error to report, not a signal that kills the process halfway
    // through a part (Windows has no such signal).
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    split_options options;
    try {
        options = parse_split_options(args);
    } catch (const std::invalid_argument& e) {
        err << "quirelane-split: " << e.what() << "\n" << usage_line << "\n";
        return 2;
    }
    if (options.help) {
        out << usage_line << "\n\n" << help_text;
        return 0;
    }
    if (options.version) {
        out << "quirelane-split " << QUIRELANE_VERSION << "\n";
        return 0;
    }
    if (options.list_styles) return list_styles(options, out, err);

    engine::part_naming naming{
        .names = std::nullopt, .match = options.name_match, .visible = options.names_visible};
    if (options.name_from) {
        std::string why;
        naming.names = read_names_file(*options.name_from, why);
        if (!naming.names) {
            err << "Process failed: " << why << "\n";
            return 1;
        }
    }
    return split_sources(options, naming, out, err);
}

}  // namespace quirelane::cli

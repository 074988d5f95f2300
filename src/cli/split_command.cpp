#include "cli/split_command.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "cli/progress_line.h"
#include "cli/source_folders.h"
#include "cli/stop_signals.h"
#include "document/error.h"
#include "document/utf8_path.h"
#include "document/wordml/style_list.h"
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
    "usage: quirelane-split [--style NAME]... [--at section-break|page-break] [--out DIR] "
    "[--standalone] [--list-styles] [--dry-run] [--] SOURCE.docx...";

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
    "  --list-styles   print the paragraph styles the body's paragraphs use, one a line\n"
    "  --dry-run       print the file names a run would write, and write nothing\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "  --              end of the options: what follows are sources, even names that start\n"
    "                  with -\n"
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

// Why a run at breaks of `kind` cannot be made on `source`: its body has none.
std::string no_break_description(const std::string& source, document::break_kind kind) {
    if (kind == document::break_kind::section) {
        return "no paragraph standing in the body of " + source + " ends a section";
    }
    return "no paragraph standing in the body of " + source + " starts on a new page";
}

// With several sources, which one a failure is about: the source as it was given, unless the
// description names it already. With one, the description alone, as it has always been told.
std::string failure_of(const split_options& options, const std::string& source,
                       const std::string& description) {
    if (options.sources.size() < 2 || description.find(source) != std::string::npos) {
        return description;
    }
    return source + ": " + description;
}

// Splits `source` into `out_dir`; with `taken`, a folder an earlier source of the command went
// to is refused.
outcome split_one(const split_options& options, const std::string& source,
                  const std::filesystem::path& out_dir, const folders_taken* taken,
                  std::atomic<bool>& is_running, std::ostream& out, std::ostream& err) {
    std::string style;
    std::vector<std::string> more_styles;
    // A style given by name must be one the style list shows: a misspelt name would otherwise
    // write the whole document as one part and report success, and a style that only a text
    // box's paragraph has would cut before the paragraph that holds the box. The run's first
    // pass reads the list as it plans; only when a name is not on it is the census read, to say
    // which styles there are and what a split at each writes. A listed name that cuts nowhere
    // (the default paragraph style, which paragraphs without a style count as) is split as the
    // window splits it: the body in one part.
    std::function<std::optional<std::string>()> describe_refusal;
    if (options.at) {
        describe_refusal = [&source, kind = *options.at]() -> std::optional<std::string> {
            return no_break_description(source, kind);
        };
    } else if (!options.styles.empty()) {
        style = options.styles.front();
        more_styles.assign(options.styles.begin() + 1, options.styles.end());
        describe_refusal = [&source, &options]() -> std::optional<std::string> {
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
            if (!names.empty()) style = names.front();
        } catch (const std::exception& e) {
            err << unreadable_styles_line(source, e);
            return outcome::failed;
        }
    }

    // The output folder is made when the first part needs it, so that a run that fails before
    // writing leaves none behind; it is refused then when it is an earlier source's. Writing
    // threads may ask for it too.
    std::once_flag folder_made;
    std::optional<std::string> folder_refused;
    const auto output_folder = [&out_dir, &folder_made, &folder_refused, taken] {
        std::call_once(folder_made, [&out_dir, &folder_refused, taken] {
            std::error_code ec;
            if (!std::filesystem::is_directory(out_dir, ec)) {
                std::filesystem::create_directories(out_dir, ec);
            }
            if (taken) folder_refused = taken->refusal(out_dir);
        });
        if (folder_refused) throw error(*folder_refused);
        return out_dir;
    };

    std::vector<std::filesystem::path> kept_files;
    for (const std::string& kept : options.sources)
        kept_files.push_back(document::path_from_utf8(kept));
    terminal_receiver receiver(err, !options.dry_run && ::isatty(STDERR_FILENO));
    const engine::run_request request{.source = document::path_from_utf8(source),
                                      .style_name = style,
                                      .output_folder = output_folder,
                                      .is_running = is_running,
                                      .receiver = receiver,
                                      .standalone = options.standalone,
                                      .kept_files = kept_files,
                                      .describe_refusal = describe_refusal,
                                      .more_style_names = more_styles,
                                      .breaks = options.at};

    if (options.dry_run) {
        engine::plan_process(request, [&out](const std::string& name) { out << name << "\n"; });
    } else {
        engine::run_process(request);
    }

    if (receiver.failure()) {
        err << "Process failed: " << failure_of(options, source, *receiver.failure()) << "\n";
        return outcome::failed;
    }
    if (!is_running.load()) {
        err << "Process was stopped by user.\n";
        if (!options.dry_run) {
            err << engine::saved_parts_text(receiver.count(), receiver.planned(),
                                            document::utf8_of(out_dir))
                << "\n";
        }
        return outcome::stopped;
    }
    if (!options.dry_run) out << "Successfully created " << receiver.count() << " files!\n";
    return outcome::done;
}

}  // namespace

split_options parse_split_options(const std::vector<std::string>& args) {
    split_options o;
    auto value_of = [&](std::size_t& i, const std::string& flag) -> std::string {
        const std::string& a = args[i];
        if (a.size() > flag.size() && a.compare(0, flag.size() + 1, flag + "=") == 0) {
            return a.substr(flag.size() + 1);
        }
        if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
        return args[++i];
    };
    bool only_sources = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (only_sources || a.empty() || a[0] != '-' || a == "-") {
            o.sources.push_back(a);
        } else if (a == "--") {
            only_sources = true;
        } else if (a == "--style" || a.rfind("--style=", 0) == 0) {
            o.styles.push_back(value_of(i, "--style"));
        } else if (a == "--at" || a.rfind("--at=", 0) == 0) {
            const std::string value = value_of(i, "--at");
            if (value == "section-break") {
                o.at = document::break_kind::section;
            } else if (value == "page-break") {
                o.at = document::break_kind::page;
            } else {
                throw std::invalid_argument("--at takes section-break or page-break, not \"" +
                                            value + "\"");
            }
        } else if (a == "--out" || a.rfind("--out=", 0) == 0) {
            o.out = value_of(i, "--out");
        } else if (a == "--list-styles") {
            o.list_styles = true;
        } else if (a == "--dry-run") {
            o.dry_run = true;
        } else if (a == "--standalone") {
            o.standalone = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.at && !o.styles.empty()) {
        throw std::invalid_argument("--at and --style cannot be given together");
    }
    if (!o.help && !o.version && o.sources.empty()) {
        throw std::invalid_argument("no source document given");
    }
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

    if (options.list_styles) {
        int code = 0;
        for (const auto& source : options.sources) {
            if (options.sources.size() > 1) out << source << ":\n";
            try {
                for (const auto& name :
                     document::read_style_list(document::path_from_utf8(source))) {
                    out << name << "\n";
                }
            } catch (const std::exception& e) {
                err << unreadable_styles_line(source, e);
                code = 1;
            }
        }
        return code;
    }

    // One flag for the whole command: a stop ends the source being split and every later one.
    std::atomic<bool> is_running{true};
    const stop_signals signals(is_running);
    const std::vector<std::string> folders = source_folder_names(options.sources);
    const bool several = options.sources.size() > 1;
    folders_taken taken;
    int code = 0;
    for (std::size_t i = 0; i < options.sources.size(); ++i) {
        std::filesystem::path out_dir = document::path_from_utf8(options.out);
        if (several) out_dir /= document::path_from_utf8(folders[i]);
        const outcome result = split_one(options, options.sources[i], out_dir,
                                         several ? &taken : nullptr, is_running, out, err);
        if (several && !options.dry_run) taken.take(out_dir, options.sources[i]);
        switch (result) {
            case outcome::done:
                break;
            case outcome::failed:
                code = 1;
                break;
            case outcome::stopped:
                return 128 + (signals.received() ? signals.received() : SIGINT);
        }
    }
    return code;
}

}  // namespace quirelane::cli

// The channel through which the computing steps say what they say: messages
// for the user (texts as they stand and texts of the language file, by key),
// and how far a long step has come. The steps only name what they say; the
// program's shell decides where it goes (its message window), a preview run
// that nobody watches drops it, and a test records it.
#ifndef ZOOMREEL_CORE_REPORT_H
#define ZOOMREEL_CORE_REPORT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

class Report {
 public:
  virtual ~Report() = default;

  // A text as it stands, up to its first NUL; kLineEnd starts a new line.
  virtual void Message(std::string_view text) = 0;
  // The language file's text for the key.
  virtual void MessageKey(std::string_view key) = 0;
  // The running step has done `done` of `total` parts (total 0: all done
  // once done is above 0).
  virtual void Progress(std::uint16_t done, std::uint16_t total) = 0;

  // The number right-aligned in 5 columns, as a Message.
  void Number(std::uint16_t n);
  // A line end, as a Message.
  void LineEnd();
};

// A Report that drops everything: for a step whose words nobody is meant
// to see.
class SilentReport : public Report {
 public:
  void Message(std::string_view) override {}
  void MessageKey(std::string_view) override {}
  void Progress(std::uint16_t, std::uint16_t) override {}
};

// Why a step refused or stopped, as the value it returns: a text as it
// stands (lead), then the language text of a key; either may be empty. No
// failure when both are empty. The caller turns it into the text the user
// sees, lead first.
struct StepFailure {
  std::string lead;
  std::string key;

  bool Failed() const { return !lead.empty() || !key.empty(); }
  // A failure whose whole text is the language file's text for key.
  static StepFailure Key(std::string_view key) {
    return {std::string(), std::string(key)};
  }
  // A failure whose whole text stands as it is.
  static StepFailure Plain(std::string_view text) {
    return {std::string(text), std::string()};
  }
};

}  // namespace zr

#endif  // ZOOMREEL_CORE_REPORT_H

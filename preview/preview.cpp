#include "preview/preview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <utility>

#include "core/frame_list.h"
#include "core/report.h"
#include "engine/calculate.h"
#include "lang/language.h"
#include "preview/flight.h"
#include "preview/frame_picture.h"
#include "preview/frame_png.h"
#include "preview/playback.h"
#include "preview/profile.h"
#include "preview/status_row.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace zr {
namespace {

constexpr int kStatusRow = kScreenRows - 1;
constexpr int kPictureRows = kScreenRows - 1;
constexpr std::size_t kPageFrames = 10;
// The largest frame rendered for a terminal that shows images.
constexpr int kMaxImageWidth = 1280;
constexpr int kMaxImageHeight = 768;

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// "label value" and "value label".
std::string Labelled(std::string_view labelKey, std::string_view value) {
  std::string text(LangText(labelKey));
  text += ' ';
  text += value;
  return text;
}

std::string WithUnit(std::string_view value, std::string_view unitKey) {
  std::string text(value);
  text += ' ';
  text += LangText(unitKey);
  return text;
}

// The most characters of a key frame's name the status row gives it.
constexpr std::size_t kStatusNameChars = 12;

// The pages of the keys' legend that F1 shows in turn in the status row.
constexpr const char* kLegendKeys[] = {"PRV_KEYS1", "PRV_KEYS2", "PRV_KEYS3",
                                       "PRV_KEYS4"};
constexpr int kLegendPages = static_cast<int>(std::size(kLegendKeys));

// The most digits G takes: more than any flight has frames.
constexpr std::size_t kGoToDigits = 5;

class Preview {
 public:
  Preview(FlightLists& lists, const FlightSettings& calculation,
          const EntrySettings& entries)
      : lists_(lists), calculation_(calculation), entries_(entries) {}

  // FALSE when there is nothing to show.
  bool Start();
  // Runs until the user leaves; TRUE for Alt-X.
  bool Run();

 private:
  enum class Action { kStay, kLeave, kQuit };

  const Flight& Shown() const { return showSmoothed_ ? smoothed_ : plain_; }
  // Both lists can be shown: the unsmoothed one is whole, or can be made
  // whole again from the key frames.
  bool BothLists() const {
    return !smoothed_.Empty() &&
           (!plain_.Empty() ||
            (lists_.frames.UsedUp() && !lists_.keys.frames.Empty()));
  }
  void Index(Flight& flight, const FrameList& list) {
    flight.Index(list.Head(), entries_.picName, entries_.firstHeight,
                 &lists_.keys);
  }
  bool MakePlainWhole();
  void Show(std::size_t frame);
  void Draw();
  void DrawStatus();
  void DrawRefusal();
  std::string KeyField(const FlightFrame& frame) const;
  void GoToFrame();
  void RenderPng();
  Action Handle(char key);
  Action HandleExtended(char scan);
  void StartPlaying();

  FlightLists& lists_;
  const FlightSettings calculation_;
  const EntrySettings& entries_;
  Flight smoothed_;
  Flight plain_;
  bool showSmoothed_ = false;
  bool profile_ = false;
  std::size_t current_ = 0;
  bool playing_ = false;
  int rateIndex_ = kDefaultRateIndex;
  Playback playback_;
  FramePicture picture_;
  bool pictureValid_ = false;
  bool image_ = false;  // picture_ is at the terminal's pixel size
  std::string error_;
  long long frameMs_ = 0;
  // What the status row shows instead of the frame's figures until the
  // next key: the outcome of R, or 1.. for a page of the keys' legend.
  std::string note_;
  int legendPage_ = 0;
};

// Smoothing has released frames of the calculated list as it went: the
// list is calculated again from the key frames, as a save would, where
// nobody sees it, and replaces what smoothing left of it. FALSE when that
// failed (the used-up list then stays).
bool Preview::MakePlainWhole() {
  SilentReport unseen;
  FlightResult result = CalculateFlight(lists_.keys, calculation_, unseen);
  if (result.failure.Failed()) return false;
  lists_.frames = std::move(result.frames);
  Index(plain_, lists_.frames);
  return !plain_.Empty();
}

bool Preview::Start() {
  Index(smoothed_, lists_.smoothed);
  // Smoothing releases frames of the calculated list as it goes; what is
  // left of it is no flight.
  if (!lists_.frames.UsedUp()) Index(plain_, lists_.frames);
  showSmoothed_ = !smoothed_.Empty();
  return !Shown().Empty();
}

void Preview::StartPlaying() {
  playback_.startFrame = current_;
  playback_.startMs = NowMs();
  playback_.fps = kPlaybackRates[rateIndex_];
}

// Renders and draws frame `frame` of the list shown (or the profile with
// it as the cursor), then the status row.
void Preview::Show(std::size_t frame) {
  const Flight& flight = Shown();
  current_ = frame < flight.Size() ? frame : flight.Size() - 1;
  const long long start = NowMs();
  if (!profile_) {
    error_.clear();
    // Where the terminal shows images, the frame has the pixels of the
    // picture's cells (within a limit) instead of two per cell.
    PreviewSize size;
    image_ =
        ImageAreaPixels(kScreenColumns, kPictureRows, size.width, size.height);
    if (image_) {
      const double shrink = std::min({1.0, double(kMaxImageWidth) / size.width,
                                      double(kMaxImageHeight) / size.height});
      size.width = std::max(1, static_cast<int>(size.width * shrink));
      size.height = std::max(1, static_cast<int>(size.height * shrink));
      size.scale = 1;
    }
    pictureValid_ = RenderFramePicture(flight.Head(), current_, entries_, size,
                                       picture_, error_);
  }
  Draw();
  frameMs_ = NowMs() - start;
  DrawStatus();
}

void Preview::Draw() {
  if (profile_) {
    DrawProfile(Shown(), current_);
    return;
  }
  if (pictureValid_ && image_) {
    DrawImage(0, 0, kScreenColumns, kPictureRows, picture_.picture.width,
              picture_.picture.height, picture_.pixels);
    return;
  }
  if (pictureValid_) {
    DrawPicture(0, 0, kScreenColumns, kPictureRows, picture_.pixels);
    return;
  }
  TextColor(kLightGrey);
  TextBackground(kBlack);
  ClearRect(0, 0, kScreenColumns - 1, kPictureRows - 1);
  DrawRefusal();
}

// Why the renderer gave no picture, in the middle of the picture's place.
void Preview::DrawRefusal() {
  if (error_.empty()) return;
  std::string text(LangText("PRV_REFUSED"));
  text += ' ';
  text += error_;
  const std::vector<std::string> lines = WrapWords(text, kScreenColumns - 4);
  const int rows = std::min<int>(static_cast<int>(lines.size()), kPictureRows);
  const int top = (kPictureRows - rows) / 2;
  TextColor(kWhite);
  for (int i = 0; i < rows; ++i) WriteStringAt(2, top + i, lines[i]);
}

// "Key Name (Mag 40)" on a key frame, "Key Name+3 (Mag 40)" after it: the
// key frame the frame follows and the magnification it asks for; "Key+ 3"
// where the frames name no key frame.
std::string Preview::KeyField(const FlightFrame& frame) const {
  const Flight& flight = Shown();
  if (frame.key < 0) {
    return Labelled("PRV_SINCE_KEY", std::to_string(frame.sinceKey));
  }
  const FlightKey& key = flight.Keys()[static_cast<std::size_t>(frame.key)];
  std::string name = key.name.substr(0, kStatusNameChars);
  if (frame.sinceKey > 0) {
    name += '+';
    name += std::to_string(frame.sinceKey);
  }
  std::string text = Labelled("PRV_KEY", name);
  text += " (";
  text += Labelled("PRV_MAG", MagnificationText(key.magnification,
                                                 key.magnificationLog10));
  text += ')';
  return text;
}

// Entry name, frame number of the total, magnification, the key frame it
// follows with the magnification that one asks for, iteration limit and
// how long the frame took; the rate while playing and the list shown when
// there are two. What does not fit is left out, the least needed first. A
// note (R's outcome, a page of the legend) stands in for the figures.
void Preview::DrawStatus() {
  const Flight& flight = Shown();
  const FlightFrame& frame = flight[current_];
  std::vector<StatusField> fields;
  fields.push_back({std::string(frame.name.View()), 0});
  fields.push_back({Labelled("PRV_FRAME", std::to_string(current_ + 1) + "/" +
                                              std::to_string(flight.Size())),
                    0});
  if (legendPage_ > 0) {
    fields = {{std::string(LangText(kLegendKeys[legendPage_ - 1])), 0}};
  } else if (!note_.empty()) {
    fields.push_back({note_, 0});
  } else {
    fields.push_back(
        {Labelled("PRV_MAG", MagnificationText(frame.magnification,
                                                 frame.magnificationLog10)), 0});
    fields.push_back({KeyField(frame), 1});
    fields.push_back(
        {Labelled("PRV_MAXITER", std::to_string(frame.node->maxIter)), 5});
    fields.push_back({WithUnit(std::to_string(frameMs_), "PRV_MS"), 6});
  }
  if (playing_) {
    fields.push_back(
        {WithUnit(std::to_string(kPlaybackRates[rateIndex_]), "PRV_FPS"), 2});
  }
  if (BothLists() && legendPage_ == 0) {
    fields.push_back({std::string(LangText(showSmoothed_ ? "PRV_SMOOTHED"
                                                         : "PRV_UNSMOOTHED")),
                      3});
  }
  if (legendPage_ == 0)
    fields.push_back({std::string(LangText("PRV_HELP")), 4});
  const unsigned char attribute = CurrentAttribute();
  TextColor(kBlack);
  TextBackground(kGreen);
  ClearRect(0, kStatusRow, kScreenColumns - 1, kStatusRow);
  // The status row ends at the last column; it must not run on into row 0.
  WriteStringAt(1, kStatusRow, FitStatus(fields, kScreenColumns - 2));
  SetAttribute(attribute);
}

// G: the frame number typed in the status row, Enter goes there, Esc
// leaves the frame as it is. Playing stops.
void Preview::GoToFrame() {
  playing_ = false;
  const std::size_t total = Shown().Size();
  std::string digits;
  for (;;) {
    const unsigned char attribute = CurrentAttribute();
    TextColor(kBlack);
    TextBackground(kGreen);
    ClearRect(0, kStatusRow, kScreenColumns - 1, kStatusRow);
    std::string prompt(LangText("PRV_GOTO"));
    prompt += ' ';
    prompt += std::to_string(total);
    prompt += ": ";
    prompt += digits;
    WriteStringAt(1, kStatusRow, prompt);
    SetAttribute(attribute);
    GotoXY(1 + static_cast<int>(prompt.size()), kStatusRow);
    const char key = ReadKey();
    if (key == kKeyEsc) break;
    if (key == kKeyExtended) {
      ReadKey();  // an arrow or the like: not a digit
      continue;
    }
    if (key == kKeyEnter) {
      if (!digits.empty()) {
        const std::size_t number = std::stoul(digits);
        const std::size_t frame = number < 1 ? 0 : number - 1;
        Show(frame < total ? frame : total - 1);
        return;
      }
      break;
    }
    if (key == kKeyBackspace || key == 0x7F) {
      if (!digits.empty()) digits.pop_back();
    } else if (key >= '0' && key <= '9' && digits.size() < kGoToDigits) {
      digits += key;
    }
  }
  DrawStatus();
}

// R: the frame shown rendered at its entry's own size to a PNG file beside
// the animation file, named as the save names the frame; the status row
// says where, or why not.
void Preview::RenderPng() {
  const Flight& flight = Shown();
  const std::string folder =
      std::filesystem::path(std::string(Settings.AniParFilename.View()))
          .parent_path()
          .string();
  std::string path;
  std::string error;
  int width = 0;
  int height = 0;
  const unsigned char attribute = CurrentAttribute();
  TextColor(kBlack);
  TextBackground(kGreen);
  ClearRect(0, kStatusRow, kScreenColumns - 1, kStatusRow);
  WriteStringAt(1, kStatusRow, std::string(LangText("PRV_RENDERING")));
  SetAttribute(attribute);
  if (RenderFramePng(flight.Head(), current_, entries_,
                     flight[current_].name.View(), folder, path, width, height,
                     error)) {
    note_ = LangText("PRV_WROTE");
    note_ += ' ';
    note_ += path;
    note_ += " (";
    note_ += std::to_string(width);
    note_ += 'x';
    note_ += std::to_string(height);
    note_ += ')';
  } else {
    note_ = error;
  }
  DrawStatus();
}

Preview::Action Preview::HandleExtended(char scan) {
  const std::size_t last = Shown().Size() - 1;
  switch (scan) {
    case kScanRight:
      if (current_ < last) Show(current_ + 1);
      break;
    case kScanLeft:
      if (current_ > 0) Show(current_ - 1);
      break;
    case kScanPgDn:
      Show(current_ + kPageFrames < last ? current_ + kPageFrames : last);
      break;
    case kScanPgUp:
      Show(current_ > kPageFrames ? current_ - kPageFrames : 0);
      break;
    case kScanHome: Show(0); break;
    case kScanEnd: Show(last); break;
    case kScanAltX: return Action::kQuit;
    case kScanF1:
      legendPage_ = legendPage_ % kLegendPages + 1;
      DrawStatus();
      return Action::kStay;
    default: return Action::kStay;
  }
  // A frame chosen by hand goes on playing from there.
  if (playing_) StartPlaying();
  return Action::kStay;
}

Preview::Action Preview::Handle(char key) {
  // A note or a page of the legend lasts until the next key; F1 turns the
  // pages.
  note_.clear();
  if (key != kKeyExtended) legendPage_ = 0;
  switch (key) {
    case kKeyExtended: {
      const char scan = ReadKey();
      if (scan != kScanF1) legendPage_ = 0;
      return HandleExtended(scan);
    }
    case kKeyEsc:
    case kKeyEnter: return Action::kLeave;
    case ' ':
      playing_ = !playing_;
      if (playing_) {
        // At the end, playing starts again from the first frame.
        if (current_ + 1 >= Shown().Size()) Show(0);
        StartPlaying();
      }
      DrawStatus();
      break;
    case '+':
    case '-':
      rateIndex_ = StepRate(rateIndex_, key == '+' ? 1 : -1);
      if (playing_) StartPlaying();
      DrawStatus();
      break;
    case 'k':
    case 'K':
      Show(Shown().NextKeyFrame(current_));
      if (playing_) StartPlaying();
      break;
    case 's':
    case 'S':
      if (BothLists() && (!plain_.Empty() || MakePlainWhole())) {
        // The same frame number in the other list, as near as it has one.
        showSmoothed_ = !showSmoothed_;
        Show(current_);
        if (playing_) StartPlaying();
      }
      break;
    case 'p':
    case 'P':
      profile_ = !profile_;
      Show(current_);
      break;
    case 'g':
    case 'G': GoToFrame(); break;
    case 'r':
    case 'R': RenderPng(); break;
    case '?':
      legendPage_ = 1;
      DrawStatus();
      break;
    default: break;
  }
  return Action::kStay;
}

bool Preview::Run() {
  Show(0);
  for (;;) {
    if (playing_) {
      const long long now = NowMs();
      const std::size_t due = DueFrame(playback_, now);
      // Keys come before the next frame, so that a flight drawn slower
      // than its rate can still be paused; otherwise wait for a key until
      // the next frame is due.
      const long long wait =
          due != current_ ? 0 : MsUntilNextFrame(playback_, now);
      if (!KeyWaiting(static_cast<int>(wait))) {
        if (due != current_) {
          // Frames that fell due while the last one was drawn are skipped.
          const std::size_t last = Shown().Size() - 1;
          Show(due < last ? due : last);
          if (current_ == last) {
            playing_ = false;
            DrawStatus();
          }
        }
        continue;
      }
    } else {
      // Move the cursor out of the way while waiting.
      GotoXY(kScreenColumns, kScreenRows - 1);
    }
    const Action action = Handle(ReadKey());
    if (action == Action::kLeave) return false;
    if (action == Action::kQuit) return true;
  }
}

}  // namespace

bool RunPreview(FlightLists& lists, const FlightSettings& calculation,
                const EntrySettings& entries) {
  GridCopy before;
  CopyGrid(before);
  Preview preview(lists, calculation, entries);
  if (!preview.Start()) {
    WriteTextKey("PRV_NO_FRAMES");
    WriteText(kLineEndText);
    return false;
  }
  const bool quit = preview.Run();
  PutGrid(before);
  return quit;
}

}  // namespace zr

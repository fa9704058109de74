/*
 * Holds one evening's guest book and the server that answers phones from it. OpenBook supplies the
 * book, Start serves it, and Restart creates the server when there is none. The server refers to
 * the book, so it is stopped and dropped before the book is replaced or closed. Windows poll
 * Changes to learn when to redraw, and a draw asks the function from PresenceOf who is present.
 */
#include "ui/checkin/CheckInSession.h"

#include <utility>

#include "platform/Digests.h"
#include "platform/NetworkAddresses.h"
#include "platform/SystemRandom.h"

namespace tovrani {

CheckInSession::CheckInSession()
    : tokens_(SystemRandomBytes(32), QtDigests()), clock_([] { return WallClock::now(); }) {}

CheckInSession::~CheckInSession() { Stop(); }

void CheckInSession::OpenBook(const std::filesystem::path& list,
                              std::vector<CheckInEntrant> entrants,
                              const std::filesystem::path& record) {
  // Reopening the same list, record and entrants changes nothing, so a running server is not
  // interrupted.
  if (book_ && list_ == list && book_->Record() == record && book_->Entrants() == entrants) return;
  const bool serving = Serving();
  // The server answers from the book it was given: it stops before the book goes.
  if (server_) server_->Stop();
  // The old book's count is carried over so that Changes does not fall back: after 7 changes, the
  // new book's count is added to 7.
  if (book_) bookChanges_ += book_->Changes();
  server_.reset();
  book_ = std::make_unique<CheckIn>(std::move(entrants), record);
  list_ = list;
  ++bookGeneration_;
  ++openings_;
  try {
    book_->ReadRecord();
  } catch (...) {
    // An unreadable record does not end a check-in that was open: serving resumes on the new book,
    // and the caller still gets the error.
    if (serving) Restart();
    throw;
  }
  if (serving) Restart();
}

void CheckInSession::CloseBook() {
  Stop();
  server_.reset();
  if (book_) bookChanges_ += book_->Changes();
  book_.reset();
  list_.clear();
  ++openings_;
}

int CheckInSession::Start(const std::string& address, int port) {
  if (!book_) throw CheckInServerError("还没有打开签到名单。");
  // Kept in options_, so a change of book reopens on the same address and port.
  options_.Address = address.empty() ? DefaultCheckInAddress() : address;
  options_.Port = port;
  Restart();
  return server_->Port();
}

void CheckInSession::Restart() {
  if (!server_) {
    server_ = std::make_unique<CheckInServer>(*book_, tokens_);
    server_->SetClock(clock_);
  }
  server_->Start(options_);
  ++openings_;
}

void CheckInSession::Stop() {
  if (!server_ || !server_->Running()) return;
  server_->Stop();
  ++openings_;
}

bool CheckInSession::Serving() const { return server_ && server_->Running(); }

QString CheckInSession::Failure() const {
  return server_ ? QString::fromStdString(server_->Failure()) : QString();
}

QString CheckInSession::Address() const {
  return Serving() ? QString::fromStdString(server_->Address()) : QString();
}

int CheckInSession::Port() const { return Serving() ? server_->Port() : 0; }

QString CheckInSession::Url() const {
  return Serving() ? QString::fromStdString(server_->Url(clock_())) : QString();
}

std::uint64_t CheckInSession::Changes() const {
  return openings_ + bookChanges_ + (book_ ? book_->Changes() : 0);
}

QString CheckInSession::CountText() const {
  if (!book_) return {};
  return QStringLiteral("已签到 %1").arg(QString::fromStdString(book_->CountText()));
}

// The entrants are taken from the pool now, so the function does not need the pool later. It holds
// the session weakly, and once that is gone everyone counts as absent.
std::function<std::vector<bool>()> CheckInSession::PresenceOf(
    const EntryPool& pool, const std::function<std::string(std::string_view)>& toUtf8) {
  struct Matching {
    std::vector<CheckInEntrant> Entrants;
    std::uint64_t Book = 0;  // the book the indices are of (its generation)
    std::vector<std::size_t> Index;
  };
  auto matching = std::make_shared<Matching>();
  matching->Entrants = CheckInEntrantsOf(pool, toUtf8);
  return [session = weak_from_this(), matching] {
    const std::shared_ptr<CheckInSession> self = session.lock();
    const CheckIn* book = self ? self->book_.get() : nullptr;
    // No book: nobody has checked in.
    if (!book) return std::vector<bool>(matching->Entrants.size(), false);
    // Matching is redone only for another book; who has checked in is read afresh at each call.
    if (matching->Book != self->bookGeneration_) {
      matching->Index = MatchEntrants(book->Entrants(), matching->Entrants);
      matching->Book = self->bookGeneration_;
    }
    return PresentOf(matching->Index, book->CheckedIn());
  };
}

void CheckInSession::SetClockForTests(std::function<WallClock::time_point()> clock) {
  clock_ = std::move(clock);
  if (server_) server_->SetClock(clock_);
}

}  // namespace tovrani

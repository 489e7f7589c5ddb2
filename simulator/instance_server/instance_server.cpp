#include "instance_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace {

// How often a request waiting for a dialog to close looks again.
constexpr int kModalRetryMs = 100;

}  // namespace

struct InstanceServer::Pending {
  QPointer<QLocalSocket> socket;
  instance::Request request;
  bool keep_alive = false;  // the sender wants to hear that it is held

  bool connected() const { return socket && socket->state() == QLocalSocket::ConnectedState; }
  void send(const std::vector<std::uint8_t>& bytes) const {
    if (!connected()) return;
    socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket->flush();
  }
  void keepAlive() const {
    if (keep_alive) send({instance::kKeepAlive});
  }
};

InstanceServer::InstanceServer(Handler handler, Activate activate, Busy busy)
    : handler_(std::move(handler)),
      activate_(std::move(activate)),
      busy_(std::move(busy)),
      context_(std::make_unique<QObject>()) {}

InstanceServer::~InstanceServer() = default;

InstanceServer::Start InstanceServer::start(const std::string& folder) {
  if (!lock_.tryAcquire(folder)) return Start::kOtherRunning;
  const QString path = QString::fromStdString(instance::socketPath(folder));
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(context_.get());
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    lock_.release();
    return Start::kFailed;
  }
  QObject::connect(server_, &QLocalServer::newConnection, context_.get(),
                   [this] { onConnection(); });
  return Start::kFirst;
}

void InstanceServer::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (activate_) activate_();
    auto decoder = std::make_shared<instance::RequestDecoder>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, decoder] {
      const QByteArray bytes = socket->readAll();
      decoder->append(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()));
      while (std::optional<instance::Request> request = decoder->next()) {
        const bool keep_alive = (request->code & instance::kKeepAliveWanted) != 0;
        request->code &= ~instance::kKeepAliveWanted;
        queue_.push_back(
            std::make_unique<Pending>(Pending{socket, std::move(*request), keep_alive}));
        // Taken: the sender waits for the answer from now on.
        queue_.back()->keepAlive();
        armKeepAlive();
      }
      if (decoder->failed()) socket->abort();
      // Served from the event loop, never inside this slot.
      QMetaObject::invokeMethod(
          context_.get(), [this] { serveQueue(); }, Qt::QueuedConnection);
    });
  }
}

bool InstanceServer::mustWait() {
  // A request may close the project, and with it the views that an open
  // dialog, message box or context menu belongs to; Qt would delete it under
  // its own event loop. So requests wait until the user has closed it, and
  // until a project operation that serves the loop meanwhile has ended.
  if (QApplication::activeModalWidget() == nullptr &&
      QApplication::activePopupWidget() == nullptr && !(busy_ && busy_())) {
    return false;
  }
  if (!retry_armed_) {
    retry_armed_ = true;
    QTimer::singleShot(kModalRetryMs, context_.get(), [this] {
      retry_armed_ = false;
      serveQueue();
    });
  }
  return true;
}

void InstanceServer::serveQueue() {
  if (serving_) return;
  serving_ = true;
  while (!queue_.empty() && !mustWait()) {
    handling_ = std::move(queue_.front());
    queue_.pop_front();
    // A later start that gave up waiting has told its user so: its request
    // is not carried out behind their back.
    if (!handling_->connected()) continue;
    const std::uint32_t answer = handler_ ? handler_(handling_->request) : 0;
    handling_->send(handling_->keep_alive ? instance::encodeNoticedAnswer(answer)
                                          : instance::encodeAnswer(answer));
  }
  handling_.reset();
  serving_ = false;
}

void InstanceServer::armKeepAlive() {
  if (keep_alive_armed_) return;
  keep_alive_armed_ = true;
  QTimer::singleShot(instance::kKeepAliveMs, context_.get(), [this] {
    keep_alive_armed_ = false;
    // Held, or being handled (a question may be open): still alive.
    if (handling_) handling_->keepAlive();
    for (const std::unique_ptr<Pending>& pending : queue_) pending->keepAlive();
    if (handling_ || !queue_.empty()) armKeepAlive();
  });
}

HandOverResult handOver(const std::string& folder, const std::optional<instance::Request>& request,
                        std::chrono::milliseconds patience) {
  using Outcome = HandOverResult::Outcome;
  const QString path = QString::fromStdString(instance::socketPath(folder));
  QLocalSocket socket;
  QElapsedTimer waited;
  waited.start();
  constexpr int kConnectWaitMs = 200;
  for (;;) {
    socket.connectToServer(path);
    if (socket.waitForConnected(kConnectWaitMs)) break;
    socket.abort();
    if (waited.elapsed() >= patience.count()) return {Outcome::kUnreachable};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!request) {
    socket.disconnectFromServer();
    return {Outcome::kAnswered};
  }
  instance::Request noticed = *request;
  noticed.code |= instance::kKeepAliveWanted;
  const std::vector<std::uint8_t> bytes = instance::encodeRequest(noticed);
  socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // The answer comes when the request has been handled. A running simulator
  // that has taken the request says so, and again while it holds or handles
  // it (its user may take long over a question): that is waited for without
  // a limit. Silence for longer than the patience means it is not answering.
  QElapsedTimer silence;
  silence.start();
  const auto left = [&] {
    return static_cast<int>(std::max<qint64>(0, patience.count() - silence.elapsed()));
  };
  const auto gaveUp = [&] {
    return HandOverResult{socket.state() == QLocalSocket::ConnectedState ? Outcome::kBusy
                                                                         : Outcome::kUnreachable};
  };
  if (!socket.waitForBytesWritten(left())) return gaveUp();
  instance::NoticeDecoder notices;
  while (!notices.answer()) {
    if (notices.failed()) return {Outcome::kUnreachable};
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) return gaveUp();
    const QByteArray chunk = socket.readAll();
    if (notices.append(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                       static_cast<std::size_t>(chunk.size()))) {
      silence.restart();
    }
  }
  return {Outcome::kAnswered, *notices.answer()};
}

// A one-way, unbounded channel between threads: sending never waits, receiving is
// only tried without waiting, and each end notices when the other is gone.
#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mireldon {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
};

template <class T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->sender_alive = false;
    }
    // False when the receiving end has been dropped; the value is then discarded.
    bool send(T value) {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(value));
        return true;
    }

  private:
    std::shared_ptr<ChannelState<T>> state_;
};

enum class RecvStatus { Message, Empty, Disconnected };

template <class T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { drop(); }

    // Never waits: a message, nothing yet, or the sender is gone and nothing is left.
    RecvStatus try_recv(std::optional<T>& out) {
        std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) {
            out.emplace(std::move(state_->queue.front()));
            state_->queue.pop_front();
            return RecvStatus::Message;
        }
        return state_->sender_alive ? RecvStatus::Empty : RecvStatus::Disconnected;
    }

  private:
    void drop() {
        if (!state_) return;
        std::deque<T> lost;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            lost.swap(state_->queue);
        }
        state_.reset();
    }
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto s = std::make_shared<ChannelState<T>>();
    return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace mireldon

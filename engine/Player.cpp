#include "engine/Player.h"

void Player::initWithPath(const std::string &path)
{
    setAudioPath(path);
}

std::weak_ptr<PlayerDelegate> Player::delegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

void Player::setDelegate(std::weak_ptr<PlayerDelegate> delegate)
{
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void Player::noteOutput(bool found)
{
    if (!found && error_.empty())
        error_ = kNoOutput;
    else if (found && error_ == kNoOutput)
        error_.clear();
}

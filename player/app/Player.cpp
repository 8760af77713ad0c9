#include "player/app/Player.h"

#include <QObject>

namespace vornic {

Player::Player(PlayerParts::Options options) : parts(std::move(options)) {
    PL& pl = parts.pl;
    QObject::connect(&pl, &PL::Load, &pl, [this] { started_ = parts.lifecycle.Load(); });
    QObject::connect(&pl, &PL::Activate, &pl, [this] { parts.lifecycle.Activate(); });
    QObject::connect(&pl, &PL::QueryUnload, &pl,
                     [this](bool& cancel, int mode) { parts.lifecycle.QueryUnload(cancel, mode); });
}

bool Player::Start() {
    parts.pl.LoadForm();
    if (!started_) return false;
    parts.pl.ShowForm();
    return true;
}

void Player::RequestClose() {
    if (started_) parts.pl.close();
}

}  // namespace vornic

#pragma once
// The program object: the parts of the player, with the main window's lifecycle events wired
// to the lifecycle. Two players can live side by side in a test, each with its own store,
// devices and lock.

#include "player/app/PlayerParts.h"

namespace vornic {

class Player {
  public:
    explicit Player(PlayerParts::Options options);

    // Loads the main window (the start-up checks included) and shows it. False when a check
    // failed: the program has ended then, and no window was shown.
    bool Start();
    // A close request from the system: runs the shut-down like every other close.
    void RequestClose();

    PlayerParts parts;

  private:
    void Loaded();
    bool started_ = false;
};

}  // namespace vornic

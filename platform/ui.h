#pragma once
// UI toolkit: canvas, rectangles, texts, images, buttons, screen controls. (Stub.)

namespace platform {

class Engine;

class UISystem {
  public:
    explicit UISystem(Engine& engine);
    ~UISystem();
    // Turns this frame's pointer edges into taps and drag start / end calls.
    void processInput();

  private:
    Engine* engine_;
};

}  // namespace platform

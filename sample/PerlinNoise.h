#pragma once
// Smooth 2D gradient noise (Perlin's improved noise in the plane), with values in about
// [0, 1]: 0.5 at every whole-numbered point, drifting smoothly in between.

namespace TavrinDemo {

class PerlinNoise {
 public:
  static float Sample(float x, float y);
};

}  // namespace TavrinDemo

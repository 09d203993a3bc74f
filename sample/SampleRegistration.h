#pragma once
// Registers the sample game's components for its scene and templates.

namespace TavrinDemo {

void RegisterSampleTypes();

}  // namespace TavrinDemo

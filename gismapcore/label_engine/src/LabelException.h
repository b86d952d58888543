#pragma once
// Misuse of the engine by its caller: duplicate layer names or feature ids.

#include <exception>

namespace lbl {
namespace LabelException {

class LayerExists : public std::exception
{
public:
    const char* what() const noexcept override { return "Layers names must be unique"; }
};

class FeatureExists : public std::exception
{
public:
    const char* what() const noexcept override { return "Features IDs must be unique within a layer"; }
};

} // namespace LabelException
} // namespace lbl

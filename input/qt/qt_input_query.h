// The input box as a Qt dialog; the prompt breaks lines at CR as the message boxes do.
#pragma once

#include <QWidget>

#include "input/input_query.h"

namespace pelmora {

class QtInputQuery final : public InputQuery {
  public:
    bool Ask(std::string_view caption, std::string_view prompt, std::string& value) override;
    QWidget* parent = nullptr;
};

}  // namespace pelmora

#pragma once
// The forms of the suite (resources/forms, every .ui file), each built as
// its window builds it: uic's code, then the dialog units placed.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

struct ShippedForm {
  QString name;                      // the file below resources/forms
  std::function<QWidget*()> build;   // the form, top-level, not shown
};

const std::vector<ShippedForm>& shippedForms();

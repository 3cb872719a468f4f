#pragma once

#include "janelacalculo.h"

namespace Ui {
class frmcalculardias;
}

// The number of days between two dates.
class frmcalculardias : public JanelaCalculo
{
    Q_OBJECT

public:
    explicit frmcalculardias(QWidget *pai = nullptr);
    ~frmcalculardias() override;

private:
    void calcular();

    Ui::frmcalculardias *ui;
};

#pragma once

#include "janelacalculo.h"

namespace Ui {
class frmjurosparcelado;
}

// The schedule of an instalment plan with fixed or monthly interest, and its totals.
class frmjurosparcelado : public JanelaCalculo
{
    Q_OBJECT

public:
    explicit frmjurosparcelado(QWidget *pai = nullptr);
    ~frmjurosparcelado() override;

private:
    void calcular();

    Ui::frmjurosparcelado *ui;
};

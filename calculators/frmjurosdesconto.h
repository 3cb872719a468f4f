#pragma once

#include "janelacalculo.h"

namespace Ui {
class frmjurosdesconto;
}

// The interest or the discount on a value, and the new value.
class frmjurosdesconto : public JanelaCalculo
{
    Q_OBJECT

public:
    explicit frmjurosdesconto(QWidget *pai = nullptr);
    ~frmjurosdesconto() override;

private:
    bool juros() const;
    void operacaoEscolhida();
    void calcular();

    Ui::frmjurosdesconto *ui;
};

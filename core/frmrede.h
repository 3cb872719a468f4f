#pragma once

#include <QWidget>

namespace Ui {
class frmrede;
}

// Points the program at a database file in a network folder, or back at the local one, and tests it.
// Every change is written to the settings at once; the next load uses it.
class frmrede : public QWidget
{
    Q_OBJECT

public:
    explicit frmrede(QWidget *pai = nullptr);
    ~frmrede() override;

private:
    void mostrarCaminho(const QString &caminho);
    void marcado(bool emRede);
    void escolherArquivo();
    void testar();
    // Opens `caminho` on a connection of its own and releases it; "" or the failure's description.
    QString conectarParaTeste(const QString &caminho);

    Ui::frmrede *ui;
};

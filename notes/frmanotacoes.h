#pragma once

#include <QWidget>

namespace Ui {
class frmanotacoes;
}

// One free text of notes per month: opens on this month, another month is one click away.
class frmanotacoes : public QWidget
{
    Q_OBJECT

public:
    explicit frmanotacoes(QWidget *pai = nullptr);
    ~frmanotacoes() override;

    // Fills the month list, none selected, and shows the current month's text.
    void carregar();

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void mesEscolhido();
    bool salvar();
    // With unsaved changes, asks whether to save them before they go; false when the person stays.
    bool deixarOMes();
    // Puts the stored text of `mes` in the box; empty when it cannot be read.
    void mostrarMes(const QString &mes);
    QString textoDigitado() const;

    Ui::frmanotacoes *ui;
};

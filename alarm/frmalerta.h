#pragma once

#include <QDialog>

namespace Ui {
class frmalerta;
}

// The alarm's alert: the title and the message, above every other window.
class frmalerta : public QDialog
{
    Q_OBJECT

public:
    explicit frmalerta(QWidget *pai = nullptr);
    ~frmalerta() override;

    void preencher(const QString &titulo, const QString &mensagem);

private:
    Ui::frmalerta *ui;
};

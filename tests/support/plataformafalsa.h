#pragma once

#include "plataforma.h"

#include <QList>
#include <QQueue>

#include <functional>

// A scripted platform: records every call and answers from prepared queues.
class PlataformaFalsa : public Plataforma
{
public:
    struct Mensagem
    {
        QString texto;
        QString titulo;
        QMessageBox::Icon icone;
        QMessageBox::StandardButtons botoes;
    };
    struct Dialogo
    {
        QString tipo; // "entrada", "abrir" or "salvar"
        QString titulo;
        QString texto; // the question or the filter
        QString proposto;
    };

    PlataformaFalsa();
    ~PlataformaFalsa() override;

    QList<Mensagem> mensagens;
    QQueue<QMessageBox::StandardButton> respostas; // empty: the first button offered
    // Runs while a message box would be shown, e.g. to look at the window behind it.
    std::function<void(const Mensagem &)> aoMostrarMensagem;

    QList<Dialogo> dialogos;
    QQueue<QString> textos; // answers of input boxes and file dialogs; empty: cancelled

    QList<QUrl> enderecos;
    bool abrirFunciona = true;
    QList<QStringList> programas;
    int bipes = 0;
    QDateTime relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0));

    QMessageBox::StandardButton mensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                         QMessageBox::Icon icone, QMessageBox::StandardButtons botoes) override;
    QString entrada(QWidget *pai, const QString &pergunta, const QString &titulo, const QString &proposto) override;
    QString arquivoAbrir(QWidget *pai, const QString &titulo, const QString &filtro, const QString &nome) override;
    QString arquivoSalvar(QWidget *pai, const QString &titulo, const QString &filtro, const QString &nome) override;
    bool abrirEndereco(const QUrl &endereco) override;
    bool iniciarPrograma(const QStringList &candidatos) override;
    void bipe() override;
    QDateTime agora() override;
};

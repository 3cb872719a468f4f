#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// Everything that leaves the process or waits for a person goes through here, so that every window
// can run headless under a scripted stand-in.
class Plataforma
{
public:
    virtual ~Plataforma() = default;

    static Plataforma &atual();
    // The caller keeps ownership; passing nullptr restores the real platform.
    static void instalar(Plataforma *plataforma);

    virtual QMessageBox::StandardButton mensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                                 QMessageBox::Icon icone,
                                                 QMessageBox::StandardButtons botoes = QMessageBox::Ok) = 0;
    // Returns "" when the person cancels, as an input box does.
    virtual QString entrada(QWidget *pai, const QString &pergunta, const QString &titulo,
                            const QString &proposto) = 0;
    // Filters come as "Description|*.a;*.b"; the result is "" when cancelled.
    virtual QString arquivoAbrir(QWidget *pai, const QString &titulo, const QString &filtro,
                                 const QString &nome) = 0;
    virtual QString arquivoSalvar(QWidget *pai, const QString &titulo, const QString &filtro,
                                  const QString &nome) = 0;
    virtual bool abrirEndereco(const QUrl &endereco) = 0;
    // Starts the first of the candidates found on PATH, detached.
    virtual bool iniciarPrograma(const QStringList &candidatos) = 0;
    virtual void bipe() = 0;
    virtual QDateTime agora() = 0;
};

class PlataformaReal : public Plataforma
{
public:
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

// "Desc|*.a;*.b|Other|*.c" becomes "Desc (*.a *.b);;Other (*.c)"; "Desc(*.a)|*.a" stays "Desc(*.a)".
QString filtroQt(const QString &filtro);

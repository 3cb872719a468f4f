/*
 * Drives the open network settings window by key events and looks in the saved settings for a
 * given text. Server data made by servidorDoEscritorio can go to digitarServidor, which passes its
 * text fields one by one to digitarCampo. Both typing helpers look the window up through aberta,
 * so it must be open first.
 */
#include "janelarede.h"

#include "ambiente.h"
#include "configuracoes.h"
#include "frmrede.h"
#include "janelas.h"
#include "teclado.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

Banco::Servidor servidorDoEscritorio(const QString &senha)
{
    Banco::Servidor servidor;
    servidor.endereco = QStringLiteral("agenda.escritorio");
    servidor.banco = QStringLiteral("agenda");
    servidor.usuario = QStringLiteral("recepcao");
    servidor.senha = senha;
    return servidor;
}

void digitarCampo(const char *nome, const QString &texto)
{
    auto *campo = filho<QLineEdit>(aberta<frmrede>(), QString::fromLatin1(nome));
    // Selecting the whole text and deleting it comes first; otherwise the new text would join the
    // old.
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Delete);
    Teclado::teclar(campo, texto + u'\n');
}

void digitarServidor(const Banco::Servidor &servidor)
{
    frmrede *janela = aberta<frmrede>();
    digitarCampo("txtservidor", servidor.endereco);
    filho<QSpinBox>(janela, QStringLiteral("spnporta"))->setValue(servidor.porta);
    digitarCampo("txtbanco", servidor.banco);
    digitarCampo("txtusuario", servidor.usuario);
    auto *modo = filho<QComboBox>(janela, QStringLiteral("cmbtls"));
    modo->setCurrentIndex(modo->findData(servidor.modoTls));
    // Asked after the mode is picked, so a mode that leaves this field disabled skips it.
    if (filho<QLineEdit>(janela, QStringLiteral("txtca"))->isEnabled())
        digitarCampo("txtca", servidor.arquivoCa);
    digitarCampo("txtsenha", servidor.senha);
}

bool nasConfiguracoes(const QString &texto)
{
    QSettings configuracoes(Configuracoes::Aplicacao, Configuracoes::Aplicacao);
    configuracoes.sync();
    for (const QString &chave : configuracoes.allKeys())
        if (configuracoes.value(chave).toString().contains(texto))
            return true;
    // The raw file also shows key names, while the loop above finds values the file holds escaped,
    // such as a backslash written twice.
    QFile arquivo(configuracoes.fileName());
    return arquivo.open(QIODevice::ReadOnly) && arquivo.readAll().contains(texto.toUtf8());
}

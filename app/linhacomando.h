#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the command line asks of this run.
struct LinhaDeComando
{
    enum class Acao {
        Executar, // open the main window
        Mostrar,  // print `texto` (help, version) and end
        Erro,     // print `texto` on the error output and end with a failure
    };
    Acao acao = Acao::Executar;
    QString texto;
};

// Reads the program's options from `argumentos`, the bytes of argv after Qt took its own (such as
// -platform). A valid --banco ARQUIVO points this run at that file through Configuracoes::sobreporBanco.
LinhaDeComando lerLinhaDeComando(const QList<QByteArray> &argumentos);

// `argumentos` without Qt's own options (-platform xcb, -style=Fusion, …), as QApplication would leave
// them: what the program is asked can then be read before a display is opened.
QList<QByteArray> semOpcoesDoQt(const QList<QByteArray> &argumentos);

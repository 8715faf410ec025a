#pragma once
// A small server package of our own, registered with the data layer, so that the tests of
// package calls do not depend on the ERP stand-in:
//   VORKA.PKG_TESTE.DOBRO(x)            function, 2 * x
//   VORKA.PKG_TESTE.GET_VALOR            function without arguments, package variable V_VALOR (7)
//   VORKA.PKG_TESTE.SET_VALOR(x)         procedure, sets V_VALOR
//   VORKA.PKG_TESTE.DIVIDE(a, b, q)      procedure, OUT q = a / b
//   VORKA.PKG_TESTE.FALHA(texto)         procedure, raises ORA-20002 with the text
//   VORKA.PKG_TESTE.LIGA_MODO / DESLIGA_MODO   procedures, V_MODO := 1 / 0
//   VORKA.PKG_TESTE.GET_FLAG, GET_MODO   functions, package variables V_FLAG and V_MODO
namespace oradbtest {
void registerTestPackage();
}

/* The module's exported entry points, as the host program declares them.
 *
 * Plain C, unmangled names. On 32-bit x86 the declarations carry the calling conventions the
 * host is built against: DBSyncXE and Ex_F_ManutencaoBrincos use the "register" convention
 * (first three arguments in EAX, EDX, ECX, nothing on the stack: GCC regparm(3)); SetEmpresa is
 * stdcall (the callee removes its 8 bytes). On other targets the platform's C convention applies.
 *
 * Call order: DBSyncXE once, SetEmpresa (again whenever the host's company changes),
 * Ex_F_ManutencaoBrincos as often as the user asks, LibExit once before unloading; all on the
 * host's user-interface thread.
 *
 * No exception leaves an export. A call that fails returns normally and leaves its error text
 * (UTF-8) in KorbeLastError(); a call that succeeds leaves it empty. The host checks it after
 * each call.
 *
 * This header includes nothing, so it compiles for any target (-m32 included). */
#ifndef KORBE_MODULE_EXPORTS_H
#define KORBE_MODULE_EXPORTS_H

#if defined(__i386__)
#define KORBE_REGISTER __attribute__((regparm(3)))
#define KORBE_STDCALL __attribute__((stdcall))
#else
#define KORBE_REGISTER
#define KORBE_STDCALL
#endif

#if defined(__GNUC__)
#define KORBE_EXPORT __attribute__((visibility("default")))
#else
#define KORBE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connects: naoLido1 and naoLido2 are 32-bit values the module ignores; parametros is a
 * NUL-terminated text in the system's 8-bit code page, one "NAME=value" entry per line:
 * "SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY". An empty server or user is
 * refused. */
KORBE_EXPORT void KORBE_REGISTER DBSyncXE(int naoLido1, int naoLido2, const char* parametros);

/* Makes codigo_empresa the current company of the database session. */
KORBE_EXPORT void KORBE_STDCALL SetEmpresa(double codigo_empresa);

/* Opens the slaughter lot list: modal != 0 shows it modally (returns when it closes),
 * modal == 0 shows it and returns at once. naoLido is ignored. */
KORBE_EXPORT void KORBE_REGISTER Ex_F_ManutencaoBrincos(int naoLido, unsigned char modal);

/* Releases the data module and its connection, before the host unloads the module. */
KORBE_EXPORT void LibExit(void);

/* The error text of the last call (UTF-8), "" when it succeeded. Valid until the next call. */
KORBE_EXPORT const char* KorbeLastError(void);

#ifdef __cplusplus
}
#endif

#endif

// Registers TLabel with IInterface and IResizable as its listed interfaces.
ZRL_IMPLEMENT_CLASS(TLabel, IInterface, IResizable)

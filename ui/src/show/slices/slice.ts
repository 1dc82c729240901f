// The shape every show store slice has: it sees the whole store, so its actions can read and set other slices' state.
import type { StateCreator } from "zustand";
import type { ShowState } from "../showStore";

export type ShowSlice<T> = StateCreator<ShowState, [], [], T>;
export type ShowSet = Parameters<ShowSlice<unknown>>[0];
export type ShowGet = Parameters<ShowSlice<unknown>>[1];

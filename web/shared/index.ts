// The shared page module: what both windows must agree on.
export * from './languages';
export * from './events';
export * from './commands';
export * from './storage';
export * from './appearance';
export * from './glossary';
export * from './knownWords';
export * from './errors';
export * from './segmentation';
export * from './ocrSuspect';
export * from './cn';
export { Switch, type SwitchProps } from './components/Switch';
export { Slider, sliderFill, type SliderProps } from './components/Slider';
export { Chip, type ChipProps } from './components/Chip';
export { Row, type RowProps } from './components/Row';

export { Button, type ButtonProps, type ButtonVariant, type ButtonSize } from './Button';
export { Input, type InputProps } from './Input';
export { Badge, type BadgeProps, type BadgeVariant } from './Badge';
export { PageHeader } from './PageHeader';
export { Section } from './Section';
export { StatCard } from './StatCard';
export { InfoNote } from './InfoNote';
export { SettingRow } from './SettingRow';
export { CloseButton } from './CloseButton';
